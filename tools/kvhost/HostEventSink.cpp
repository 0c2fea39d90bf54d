// HostEventSink.cpp - printing and keeping the events of one hosted control.
#include "tools/kvhost/HostEventSink.h"

#include <algorithm>

#include "common/DispatchCallText.h"
#include "platform/com/base/Utf8.h"

namespace {

// Receives a control's events through Invoke, prints each one, then queues a copy that takeEvent
// later searches by lower-case name. The queue owns its copied arguments, so entries leaving it by
// overflow, a take, dropAll or destruction pass through clear first. One mutex guards the queue;
// the reference count is atomic, and the last Release deletes the sink.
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
  dropAll();
  if (eventInfo != nullptr) eventInfo->Release();
}

// Frees what the variants hold but leaves the vector's size alone, so the caller must remove the
// entry afterwards.
void HostEventSink::clear(Received& event) {
  for (VARIANT& value : event.arguments) VariantClear(&value);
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
  Received event{lowerCase(name), {}};
  const UINT count = params != nullptr ? params->cArgs : 0;
  // rgvarg holds the last argument first. Counting down from cArgs - 1 restores declaration order,
  // so with three arguments index 2 is copied first.
  for (UINT i = count; i-- > 0;) {
    VARIANT copy;
    VariantInit(&copy);
    // Follows by-reference arguments to their values, since the caller's variables need not
    // outlive the call.
    VariantCopyInd(&copy, &params->rgvarg[i]);
    event.arguments.push_back(copy);
  }
  std::lock_guard hold(mutex);
  if (received.size() == kKeptEvents) {
    clear(received.front());
    received.pop_front();
  }
  received.push_back(std::move(event));
  return S_OK;
}

bool HostEventSink::takeEvent(const std::string& name, const EventMatch& match) {
  const std::string wanted = lowerCase(name);
  std::lock_guard hold(mutex);
  for (size_t i = 0; i < received.size(); ++i) {
    // match runs with the mutex held, so it must not call takeEvent or dropAll on this sink.
    if (received[i].name != wanted || !match(received[i].arguments)) continue;
    // A match at index 2 clears entries 0 to 2 and erases those three, leaving index 3 as the new
    // front.
    for (size_t taken = 0; taken <= i; ++taken) clear(received[taken]);
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return true;
  }
  return false;
}

void HostEventSink::dropAll() {
  std::lock_guard hold(mutex);
  for (Received& event : received) clear(event);
  received.clear();
}
