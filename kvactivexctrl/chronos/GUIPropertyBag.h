// GUIPropertyBag.h - the property-bag persistence of the time-line control: one value, "GUI", a
// VT_BOOL written as 0 or 1.
//
// Loading converts the value read to VT_BOOL and, when that succeeds, applies it through the
// control's put_GUI; a missing or unconvertible value leaves GUI as it is and loading still
// succeeds. T provides get_GUI, put_GUI, GetObjectCLSID and `requiresSave`.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include "platform/com/automation/varconv.h"
#include "platform/com/automation/variant.h"
#include "platform/com/ocidl.h"

template <class T>
class GUIPropertyBag : public IPersistPropertyBag {
 public:
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = T::GetObjectCLSID();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InitNew() override {
    self()->requiresSave = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override {
    if (bag == nullptr) return E_POINTER;
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(bag->Read(u"GUI", &value, log)) && SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BOOL)))
      self()->put_GUI(value.boolVal != VARIANT_FALSE ? 1 : 0);
    VariantClear(&value);
    self()->requiresSave = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL) override {
    if (bag == nullptr) return E_POINTER;
    LONG gui = 0;
    self()->get_GUI(&gui);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = static_cast<VARIANT_BOOL>(gui != 0 ? 1 : 0);
    const HRESULT hr = bag->Write(u"GUI", &value);
    if (SUCCEEDED(hr) && clearDirty) self()->requiresSave = false;
    return hr;
  }

 private:
  T* self() { return static_cast<T*>(this); }
};
