// CountingObject.h - a counting COM fake: an IDispatch whose default member (DISPID_VALUE,
// property get) answers a given value.
#pragma once

#include "platform/com/automation/dispatch.h"
#include "platform/com/automation/variant.h"
#include "tests/platform/com/runtime/TestObject.h"

class CountingObject final : public TestObject<IDispatch> {
 public:
  // Starts with one reference, the creator's. `dispatch` false: it answers IUnknown only.
  explicit CountingObject(bool dispatch = true) : dispatch(dispatch) { VariantInit(&defaultValue); }
  ~CountingObject() override { VariantClear(&defaultValue); }

  // The value the default member answers (copied); VT_EMPTY: the member fails.
  void setDefaultValue(const VARIANT& value) { VariantCopy(&defaultValue, &value); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (member != DISPID_VALUE || flags != DISPATCH_PROPERTYGET || defaultValue.vt == VT_EMPTY)
      return DISP_E_MEMBERNOTFOUND;
    return VariantCopy(result, &defaultValue);
  }

 private:
  bool answers(REFIID iid) const override { return dispatch && iid == IID_IDispatch; }

  const bool dispatch;
  VARIANT defaultValue;
};
