// CKVEventCtrl.cpp - the event control's members onto its controller, and the events it fires
// for what the controller reports.
#include "kvactivexctrl/herald/CKVEventCtrl.h"

#include <cstdlib>
#include <new>
#include <string>

#include "common/AutoSizedControl.h"
#include "common/RPCControlMembers.h"
#include "common/RPCControlTeardown.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"

namespace {

// The UTF-8 form of `text`; a null BSTR is the empty text.
std::string utf8Of(BSTR text) { return JUTF8Codec::toUTF8String(text); }

// A new BSTR of the UTF-8 `text`.
BSTR bstrOfUtf8(const char* text) {
  WCHAR* wide = nullptr;
  JUTF8Codec::decodeAlloc(text, &wide);
  // A null result from decoding becomes the empty text. SysAllocString makes its own copy, so the
  // decoded buffer is freed here.
  BSTR out = SysAllocString(wide != nullptr ? wide : u"");
  std::free(wide);
  return out;
}

}  // namespace

CKVEventCtrl::CKVEventCtrl() {
  makeAutoSizedControl(*this, 25);
  // A failed allocation is reported only through the return value, so construction still
  // completes, with `controller` empty.
  ensureController();
}

HRESULT CKVEventCtrl::FinalConstruct() {
  adviseSelf();
  return S_OK;
}

void CKVEventCtrl::FinalRelease() {
  // The controller was built with pointers to this object, so it is destroyed here, before the
  // rest of the teardown.
  runRetrievingMessages([this] { controller.reset(); });
  unadviseSelf();
}

bool CKVEventCtrl::ensureController() {
  // An existing controller is kept, so repeated calls are harmless to its subscriptions.
  if (controller) return true;
  try {
    controller = std::make_unique<EventManagerController>(this, this, 0);
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes false; an exception of another type passes through to the
    // caller.
    return false;
  }
  return true;
}

HRESULT CKVEventCtrl::Rehash(LONG* pResult) { return Connect(pResult); }

HRESULT CKVEventCtrl::Subscribe(BSTR bstrEvent, LONG* plEventId) {
  return withController([&](EventManagerController& c) {
    *plEventId = static_cast<LONG>(c.subscribe(utf8Of(bstrEvent).c_str()));
    return S_OK;
  });
}

HRESULT CKVEventCtrl::Unsubscribe(LONG lEventId) {
  return withController([&](EventManagerController& c) {
    // The cast back restores the bits of an id above 0x7FFFFFFF, which a LONG shows as a negative
    // number.
    c.unsubscribe(static_cast<uint32_t>(lEventId));
    return S_OK;
  });
}

HRESULT CKVEventCtrl::Signal(BSTR bstrEvent) {
  return withController([&](EventManagerController& c) {
    // The data is a null pointer here, whereas SignalEx turns a null BSTR into an empty string.
    c.signal(utf8Of(bstrEvent).c_str(), nullptr);
    return S_OK;
  });
}

HRESULT CKVEventCtrl::SubscribeEx(BSTR bstrEvent, BSTR bstrHost, LONG* plEventId) {
  return withController([&](EventManagerController& c) {
    *plEventId = static_cast<LONG>(c.subscribeEx(utf8Of(bstrEvent).c_str(), utf8Of(bstrHost).c_str()));
    return S_OK;
  });
}

HRESULT CKVEventCtrl::SignalEx(BSTR bstrEvent, BSTR bstrData) {
  return withController([&](EventManagerController& c) {
    // Both UTF-8 strings are temporaries that live until this call returns, so the pointers are
    // valid only during it.
    c.signal(utf8Of(bstrEvent).c_str(), utf8Of(bstrData).c_str());
    return S_OK;
  });
}

HRESULT CKVEventCtrl::Connect(LONG* pResult) {
  return withController([&](EventManagerController& c) {
    HRESULT hr = S_OK;
    // The result comes back through the captured `hr`, as the wrapper's own return value is not
    // used. The connect runs inside the wrapper, as do the disconnect and the controller's
    // destruction.
    runRetrievingMessages([&] { hr = RPCControlMembers::connect(c, pResult); });
    return hr;
  });
}

HRESULT CKVEventCtrl::Disconnect() {
  return withController([&](EventManagerController& c) {
    HRESULT hr = S_OK;
    runRetrievingMessages([&] { hr = RPCControlMembers::disconnect(c); });
    return hr;
  });
}

void CKVEventCtrl::notifyEvent(const char* eventName, const char* eventData, uint32_t) {
  // Comes before the first event because COM calls need a thread that has entered an apartment.
  enterLinkEventApartment();
  BSTR name = bstrOfUtf8(eventName);
  // Each notification fires two events in a fixed order: first this one with the name alone, then
  // EventEx with name and data.
  Fire_Event(name);
  SysFreeString(name);
  BSTR data = bstrOfUtf8(eventData);
  // The first name has already been freed, so a fresh one is made. Both strings belong to this
  // method and are freed once EventEx has returned.
  name = bstrOfUtf8(eventName);
  Fire_EventEx(name, data);
  SysFreeString(name);
  SysFreeString(data);
}

void CKVEventCtrl::onLinkUp() { Fire_LinkUp(); }

// The text is only passed on and not freed here, unlike the strings that notifyEvent makes itself.
void CKVEventCtrl::onLinkDown(BSTR text) { Fire_LinkDown(text); }
