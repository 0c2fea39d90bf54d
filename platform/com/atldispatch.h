// atldispatch.h - IDispatch from type information: CComTypeInfoHolder loads one type of a
// registered type library, IDispatchImpl answers IDispatch for a dual interface through it.
//
// The type is loaded the first time it is needed: the library by LIBID and version
// (LoadRegTypeLib), then the type by its GUID. A failed load is tried again at the next call.
// Invoke calls the member through the type information (table-driven dispatch, TableDispatch.h),
// so arguments are coerced to the declared types and failures come back as the dispatch
// result codes (DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH,
// DISP_E_EXCEPTION with EXCEPINFO filled).
//
// Thread safety: a holder may be used from any thread; its load runs under its own lock.
#pragma once

#include "platform/com/atlbase.h"
#include "platform/com/typeinfo/typeinfo.h"

class CComTypeInfoHolder {
 public:
  // The type `guid` of library `libid` version major.minor; both GUIDs must outlive the holder.
  CComTypeInfoHolder(const GUID* guid, const GUID* libid, WORD major, WORD minor);
  ~CComTypeInfoHolder();
  CComTypeInfoHolder(const CComTypeInfoHolder&) = delete;
  CComTypeInfoHolder& operator=(const CComTypeInfoHolder&) = delete;

  // The type information with a reference added. The load's failure (TYPE_E_LIBNOTREGISTERED,
  // TYPE_E_ELEMENTNOTFOUND, ...) with *info null. E_POINTER for a null `info`.
  HRESULT GetTI(LCID lcid, ITypeInfo** info);
  // As GetTI for index 0; DISP_E_BADINDEX for any other index.
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info);
  // DISP_E_UNKNOWNINTERFACE when `iid` is not IID_NULL; else as ITypeInfo::GetIDsOfNames.
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
  // Calls member `member` of `instance` (a pointer to the interface the type describes).
  // DISP_E_UNKNOWNINTERFACE when `iid` is not IID_NULL; else as ITypeInfo::Invoke.
  HRESULT Invoke(void* instance, DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr);

 private:
  const GUID* const guid;
  const GUID* const libid;
  const WORD major;
  const WORD minor;
  CComAutoCriticalSection section;
  ITypeInfo* info = nullptr;
};

// IDispatch of the dual interface I (identifier *piid) described in library *plibid.
template <class I, const IID* piid, const GUID* plibid, WORD wMajor = 1, WORD wMinor = 0,
          class tihclass = CComTypeInfoHolder>
class IDispatchImpl : public I {
 public:
  IDispatchImpl() : typeInfoHolder(piid, plibid, wMajor, wMinor) {}

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return typeInfoHolder.GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return typeInfoHolder.GetIDsOfNames(iid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override {
    return typeInfoHolder.Invoke(static_cast<I*>(this), member, iid, lcid, flags, params, result, excepInfo, argErr);
  }

 protected:
  tihclass typeInfoHolder;
};
