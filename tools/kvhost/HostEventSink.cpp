// HostEventSink.cpp - printing and keeping the events of one hosted control.
#include "tools/kvhost/HostEventSink.h"

#include <algorithm>

#include "common/DispatchCallText.h"
#include "platform/com/Utf8.h"

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

}  // namespace

HostEventSink::HostEventSink(std::string controlName, REFIID eventIid, ITypeInfo* eventInfo, HostOutput& output)
    : controlName(std::move(controlName)), eventIid(eventIid), eventInfo(eventInfo), output(output) {
  if (eventInfo != nullptr) eventInfo->AddRef();
}

HostEventSink::~HostEventSink() {
  if (eventInfo != nullptr) eventInfo->Release();
}

HRESULT HostEventSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != eventIid) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG HostEventSink::AddRef() { return ++references; }

ULONG HostEventSink::Release() {
  const ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT HostEventSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT HostEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT HostEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT HostEventSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  std::u16string argumentText;
  std::u16string memberText;
  dispatchCallText(member, params, argumentText, memberText, eventInfo);
  const std::string name = kvcom::toUtf8(memberText);
  output.line("event " + controlName + "." + name + " (" + kvcom::toUtf8(argumentText) + ")");
  std::lock_guard hold(mutex);
  ++pending[lowerCase(name)];
  return S_OK;
}

bool HostEventSink::takeEvent(const std::string& name) {
  std::lock_guard hold(mutex);
  const auto found = pending.find(lowerCase(name));
  if (found == pending.end() || found->second == 0) return false;
  --found->second;
  return true;
}
