// atlstockprop.h - CStockPropImpl: the dispatch of a control's dual interface with the stock
// property AutoSize (DISPID_AUTOSIZE) kept in the control's `autoSize` flag.
//
// A put asks the property-change sinks first (FireOnRequestEdit: a refusal leaves the value and
// returns S_FALSE), stores the value, marks the control dirty, notifies the sinks
// (FireOnChanged) and the view. The accessors match the interface's get_AutoSize and
// put_AutoSize when I declares them.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include "platform/com/atlctlbase.h"
#include "platform/com/atldispatch.h"

template <class T, class I, const IID* piid, const GUID* plibid>
class CStockPropImpl : public IDispatchImpl<I, piid, plibid> {
 public:
  // NOLINTNEXTLINE(modernize-use-override): overrides only where I has the stock property
  HRESULT STDMETHODCALLTYPE put_AutoSize(VARIANT_BOOL value) {
    T* const self = static_cast<T*>(this);
    if (self->FireOnRequestEdit(DISPID_AUTOSIZE) == S_FALSE) return S_FALSE;
    self->autoSize = value != VARIANT_FALSE;
    self->SetDirty(true);
    self->FireOnChanged(DISPID_AUTOSIZE);
    self->FireViewChange();
    return S_OK;
  }
  // NOLINTNEXTLINE(modernize-use-override): overrides only where I has the stock property
  HRESULT STDMETHODCALLTYPE get_AutoSize(VARIANT_BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<T*>(this)->autoSize ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};
