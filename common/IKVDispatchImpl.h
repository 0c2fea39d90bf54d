// IKVDispatchImpl.h - the logging dispatch of every control but the display control: IDispatch
// of the dual interface I through the platform's type-information dispatcher, with every call
// logged before and after (DispatchCallLog.h).
//
// The records name the interface: "IKVDispatchImpl<struct IKVEventCtrl>: Dispatching ...", at
// lines 39 (call), 48 (result) and 51 (no result variant) of the framework's source file.
// Invoke returns exactly what the base Invoke returns; nothing else is overridden and no field is
// added.
//
// Thread safety: as the base dispatcher; the framework adds no lock around the call.
#pragma once

#include <typeinfo>

#include "common/DispatchCallLog.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "platform/com/atldispatch.h"

template <class T, class I, const IID* piid, const GUID* plibid, WORD wMajor = 1, WORD wMinor = 0,
          class tihclass = CComTypeInfoHolder>
class IKVDispatchImpl : public IDispatchImpl<I, piid, plibid, wMajor, wMinor, tihclass> {
  using Base = IDispatchImpl<I, piid, plibid, wMajor, wMinor, tihclass>;

 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    return loggedInvoke(
        kIKVDispatchImplRecords, typeNameFromInfo(typeid(I), "struct "), static_cast<I*>(this), dispIdMember,
        pDispParams, pVarResult,
        [&] { return Base::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr); });
  }
};
