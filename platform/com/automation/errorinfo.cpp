// errorinfo.cpp - the error object and the per-thread error slot.
#include "platform/com/automation/errorinfo.h"

#include "platform/com/automation/bstr.h"
#include "platform/com/base/LayerObject.h"

namespace {

// Keeps the description of a failure in a reference-counted object and hands it over through one
// slot per thread. A failing object fills an ErrorObject through ICreateErrorInfo and places it
// with SetErrorInfo; its caller takes it out with GetErrorInfo and reads it through IErrorInfo.
// Texts are copied on the way in by copyIn and on the way out by copyOut, so the object shares no
// string with its users.
HRESULT copyOut(BSTR text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (text == nullptr) return S_OK;
  *out = SysAllocStringLen(text, SysStringLen(text));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT copyIn(LPOLESTR text, BSTR& field) {
  // The copy is made before the old text is freed, so a failure keeps the field as it was, and
  // `text` may even point into the field. A null text clears the field.
  const BSTR copy = SysAllocString(text);
  if (text != nullptr && copy == nullptr) return E_OUTOFMEMORY;
  SysFreeString(field);
  field = copy;
  return S_OK;
}

class ErrorObject final : public kvcom::LayerObject<IErrorInfo>, public ICreateErrorInfo {
 public:
  ~ErrorObject() override {
    SysFreeString(source);
    SysFreeString(description);
    SysFreeString(helpFile);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // ICreateErrorInfo is the second base and has its own address within the object, so it needs
    // its own cast. Other identifiers, and a null `object`, go to the base class.
    if (object == nullptr || iid != IID_ICreateErrorInfo) return answer(iid, {IID_IErrorInfo}, object);
    *object = static_cast<ICreateErrorInfo*>(this);
    AddRef();
    return S_OK;
  }
  // Overrides the method of both interface bases, so references taken through either pointer reach
  // the one count in LayerObject.
  ULONG STDMETHODCALLTYPE AddRef() override { return LayerObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return LayerObject::Release(); }

  HRESULT STDMETHODCALLTYPE GetGUID(GUID* out) override {
    if (out == nullptr) return E_POINTER;
    *out = guid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* out) override { return copyOut(source, out); }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override { return copyOut(description, out); }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* out) override { return copyOut(helpFile, out); }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* out) override {
    if (out == nullptr) return E_POINTER;
    *out = helpContext;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetGUID(REFGUID value) override {
    guid = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR text) override { return copyIn(text, source); }
  HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR text) override { return copyIn(text, description); }
  HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR text) override { return copyIn(text, helpFile); }
  HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD value) override {
    helpContext = value;
    return S_OK;
  }

 private:
  // Until a setter runs, the getters succeed with these defaults: GUID_NULL, null strings and
  // context 0.
  GUID guid = GUID_NULL;
  BSTR source = nullptr;
  BSTR description = nullptr;
  BSTR helpFile = nullptr;
  DWORD helpContext = 0;
};

// The calling thread's slot; what it holds is released when the thread ends.
struct ErrorSlot {
  ~ErrorSlot() {
    if (info != nullptr) info->Release();
  }
  IErrorInfo* info = nullptr;
};

ErrorSlot& slot() {
  // Built at a thread's first use of the slot, so threads need no lock between them.
  thread_local ErrorSlot threadSlot;
  return threadSlot;
}

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = new ErrorObject;
  return S_OK;
}

HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  // The new reference is taken before the old one is dropped, so setting the object that is
  // already in the slot cannot destroy it.
  if (info != nullptr) info->AddRef();
  IErrorInfo* const previous = slot().info;
  slot().info = info;
  // Released once the slot holds its new value, because the release may run a destructor that uses
  // this slot itself.
  if (previous != nullptr) previous->Release();
  return S_OK;
}

HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** info) {
  if (reserved != 0) return E_INVALIDARG;
  if (info == nullptr) return E_POINTER;
  *info = slot().info;
  // The slot's reference moves to the caller, so no count changes, and a second call finds the
  // slot empty.
  slot().info = nullptr;
  return *info == nullptr ? S_FALSE : S_OK;
}
