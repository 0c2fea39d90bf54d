// atldispatch.cpp - the type-information holder: lazy load under a lock, then calls through it.
#include "platform/com/atldispatch.h"

#include "platform/com/typeinfo/typelib.h"

// Loads one type description from a registered type library on first use, caches it and answers
// the IDispatch calls through it. GetTI is the single way to the cached pointer: the other methods
// take a counted reference from it, use it and release it or pass it on. The holder's own
// reference lasts until destruction.
CComTypeInfoHolder::CComTypeInfoHolder(const GUID* guid, const GUID* libid, WORD major, WORD minor)
    : guid(guid), libid(libid), major(major), minor(minor) {}

CComTypeInfoHolder::~CComTypeInfoHolder() {
  if (info != nullptr) info->Release();
}

HRESULT CComTypeInfoHolder::GetTI(LCID lcid, ITypeInfo** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  // Held over both the load and the AddRef, so two threads cannot load twice and leak one result.
  CComObjectLock<CComAutoCriticalSection> hold(section);
  if (info == nullptr) {
    ITypeLib* lib = nullptr;
    const HRESULT hr = LoadRegTypeLib(*libid, major, minor, lcid, &lib);
    if (FAILED(hr)) return hr;
    const HRESULT found = lib->GetTypeInfoOfGuid(*guid, &info);
    // The library is released whether or not the type was found; on failure `info` stays null, so
    // the next call loads again.
    lib->Release();
    if (FAILED(found)) {
      info = nullptr;
      return found;
    }
  }
  info->AddRef();
  *result = info;
  return S_OK;
}

HRESULT CComTypeInfoHolder::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return GetTI(lcid, result);
}

HRESULT CComTypeInfoHolder::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* type = nullptr;
  HRESULT hr = GetTI(lcid, &type);
  if (FAILED(hr)) return hr;
  hr = type->GetIDsOfNames(names, count, ids);
  type->Release();
  return hr;
}

HRESULT CComTypeInfoHolder::Invoke(void* instance, DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* type = nullptr;
  HRESULT hr = GetTI(lcid, &type);
  if (FAILED(hr)) return hr;
  hr = type->Invoke(instance, member, flags, params, result, excepInfo, argErr);
  type->Release();
  return hr;
}
