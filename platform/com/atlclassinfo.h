// atlclassinfo.h - what a control tells about its class: IProvideClassInfo2Impl (the class's
// type information and its default event interface) and ISupportErrorInfoImpl (which
// interface describes its failures in error information).
//
// Thread safety: any thread (the class type information loads under the holder's lock).
#pragma once

#include "platform/com/atldispatch.h"
#include "platform/com/automation/errorinfo.h"
#include "platform/com/typeinfo/classinfo.h"

// Class *pcoclsid of library *plibid; *psrcid is its default event dispinterface (null: none).
template <const CLSID* pcoclsid, const IID* psrcid, const GUID* plibid, WORD wMajor = 1, WORD wMinor = 0,
          class tihclass = CComTypeInfoHolder>
class IProvideClassInfo2Impl : public IProvideClassInfo2 {
 public:
  IProvideClassInfo2Impl() : classInfoHolder(pcoclsid, plibid, wMajor, wMinor) {}

  // The class's type information (TKIND_COCLASS) with a reference for the caller.
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    return classInfoHolder.GetTI(LOCALE_USER_DEFAULT, info);
  }
  // GUIDKIND_DEFAULT_SOURCE_DISP_IID: *psrcid. E_INVALIDARG for another kind or a class
  // without events; E_POINTER for a null `guid`.
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
    if (guid == nullptr) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || psrcid == nullptr) {
      *guid = GUID_NULL;
      return E_INVALIDARG;
    }
    *guid = *psrcid;
    return S_OK;
  }

 protected:
  tihclass classInfoHolder;
};

// Failures of interface *piid carry error information.
template <const IID* piid>
class ISupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  // S_OK for *piid, S_FALSE for any other interface.
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override { return iid == *piid ? S_OK : S_FALSE; }
};
