// KVCStockPropImpl.h - the logging dispatch of the display control: IDispatch of its dual
// interface I through the platform's stock-property implementation (a type-information
// dispatcher that also gives the stock AutoSize accessors), with every call logged before and
// after (DispatchCallLog.h).
//
// The records name the control class: "KVCStockPropImpl<class CKVActiveXComponent>: Dispatching
// ...", at lines 79 (call), 89 (result) and 92 (no result variant) of the framework's source
// file. Invoke returns exactly what the base Invoke returns; nothing else is overridden and no
// field is added.
//
// Thread safety: as the base dispatcher; the framework adds no lock around the call.
#pragma once

#include <typeinfo>

#include "common/DispatchCallLog.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "platform/com/atldispatch.h"
#include "platform/com/atlstockprop.h"

template <class T, class I, const IID* piid, const GUID* plibid>
class KVCStockPropImpl : public CStockPropImpl<T, I, piid, plibid> {
  using Base = CStockPropImpl<T, I, piid, plibid>;

 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    return loggedInvoke(
        kKVCStockPropImplRecords, typeNameFromInfo(typeid(T), "class "), static_cast<I*>(this), dispIdMember,
        pDispParams, pVarResult,
        [&] { return Base::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr); });
  }
};
