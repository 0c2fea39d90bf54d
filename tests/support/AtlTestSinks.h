// AtlTestSinks.h - fakes a control talks to in the control tests: a property-change sink that
// records and may refuse edits, and a property bag in memory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/com/automation/varconv.h"
#include "platform/com/ocidl.h"
#include "tests/platform/com/runtime/TestObject.h"

class RecordingNotifySink final : public TestObject<IPropertyNotifySink> {
 public:
  std::vector<DISPID> changed;
  bool allowEdit = true;

  HRESULT STDMETHODCALLTYPE OnChanged(DISPID dispid) override {
    changed.push_back(dispid);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID) override { return allowEdit ? S_OK : S_FALSE; }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IPropertyNotifySink; }
};

// Values by name; Read converts to the type asked for (VT_EMPTY: as stored).
class MemoryPropertyBag final : public TestObject<IPropertyBag> {
 public:
  ~MemoryPropertyBag() override {
    for (auto& entry : values) VariantClear(&entry.second);
  }

  // The stored value of `name`, or null.
  const VARIANT* find(const std::u16string& name) const {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : &found->second;
  }
  void erase(const std::u16string& name) {
    const auto found = values.find(name);
    if (found == values.end()) return;
    VariantClear(&found->second);
    values.erase(found);
  }

  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    const auto found = values.find(name);
    if (found == values.end()) return E_INVALIDARG;
    if (value->vt == VT_EMPTY) return VariantCopy(value, &found->second);
    return VariantChangeType(value, &found->second, 0, value->vt);
  }
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override {
    VARIANT& slot = values[name];
    if (slot.vt == VT_EMPTY) VariantInit(&slot);
    return VariantCopy(&slot, value);
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IPropertyBag; }

  std::map<std::u16string, VARIANT> values;
};
