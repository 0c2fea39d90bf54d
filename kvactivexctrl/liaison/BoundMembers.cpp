// BoundMembers.cpp - name look-up and Invoke on the bound control.
#include "kvactivexctrl/liaison/BoundMembers.h"

namespace {

// Reaches a control's members late-bound: a name is resolved to its DISPID first, and that number
// is then invoked. The DISPID is looked up afresh on each call and not kept, so nothing ties one
// call to the control used in another.
bool memberId(IDispatch* bound, const OLECHAR* name, DISPID& id) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  return SUCCEEDED(bound->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id));
}

}  // namespace

bool readBoundProperty(IDispatch* bound, const OLECHAR* name, VARIANT* result) {
  DISPID id = 0;
  if (!memberId(bound, name, id)) return false;
  // Comes after the look-up, so a missing name leaves *result untouched; the VARIANT must already
  // be initialised, since VariantClear frees what it holds.
  VariantClear(result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  bound->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
  return true;
}

bool writeBoundProperty(IDispatch* bound, const OLECHAR* name, VARIANT value) {
  DISPID id = 0;
  if (!memberId(bound, name, id)) return false;
  // Automation requires the new value of a property put to be a named argument with this DISPID.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&value, &named, 1, 1};
  bound->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  return true;
}

bool callBoundMethod(IDispatch* bound, const OLECHAR* name, VARIANT* result) {
  DISPID id = 0;
  if (!memberId(bound, name, id)) return false;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  bound->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, result, nullptr, nullptr);
  return true;
}
