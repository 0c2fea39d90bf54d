// JKVStorageManagerCtrl.cpp - the storage manager control's members onto its controller, and
// the link events it fires.
#include "kvactivexctrl/vault/JKVStorageManagerCtrl.h"

#include <new>
#include <string>

#include "common/AutoSizedControl.h"
#include "common/RPCControlTeardown.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "platform/com/base/Utf8.h"

namespace {

// The UTF-8 form of `text`; a null BSTR is the empty text.
std::string utf8Of(BSTR text) { return JUTF8Codec::toUTF8String(text); }

// A new BSTR of the controller's UTF-8 `text`, which is freed; null gives an empty BSTR.
BSTR takeText(char* text) {
  // Null is replaced by "" before the conversion. SysAllocString copies the characters, so the
  // converted temporary needs to live only until the end of this statement.
  BSTR out = SysAllocString(kvcom::fromUtf8(text ? text : "").c_str());
  // Requires a block from new[], handed over once: the caller's pointer dangles from here on. Null
  // is harmless to delete[].
  delete[] text;
  return out;
}

}  // namespace

JKVStorageManagerCtrl::JKVStorageManagerCtrl() {
  makeAutoSizedControl(*this, 25);
  // A failure is not reported from here: the controller stays null, and a later member can try
  // again through the same method.
  ensureController();
}

HRESULT JKVStorageManagerCtrl::FinalConstruct() {
  adviseSelf();
  return S_OK;
}

void JKVStorageManagerCtrl::FinalRelease() {
  // The controller was given a plain pointer to this control, so it must be gone before the
  // control is. It is destroyed while the advise made in FinalConstruct still stands, and that is
  // undone last.
  runRetrievingMessages([this] { controller.reset(); });
  unadviseSelf();
}

// Does nothing when a controller exists, so it can be called repeatedly. If make_unique throws,
// the assignment never happens and the pointer remains null; exceptions other than bad_alloc pass
// through to the caller.
bool JKVStorageManagerCtrl::ensureController() {
  if (controller) return true;
  try {
    controller = std::make_unique<StorageManagerController>(this);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

HRESULT JKVStorageManagerCtrl::GetId(LONG* Result) {
  // The base class name is needed: an unqualified GetId would call this override again without
  // end.
  return guarded([&] { return RPCControlGuardedDispatch::GetId(Result); });
}

HRESULT JKVStorageManagerCtrl::GetConfig(BSTR* Result) {
  return withController([&](StorageManagerController& c) {
    // Starting from null means that a call which sets no text ends as an empty BSTR in takeText.
    char* text = nullptr;
    c.getConfig(text);
    *Result = takeText(text);
    return S_OK;
  });
}

HRESULT JKVStorageManagerCtrl::BeginNetworkStorages(BSTR Protocol, BSTR Hostname, LONG Port, LONG TimeOut,
                                                    LONG* Result) {
  // The UTF-8 temporaries live until the end of the full statement, so their pointers are valid
  // during the controller call and dead after it.
  return withController([&](StorageManagerController& c) {
    *Result = c.beginNetworkStorages(utf8Of(Protocol).c_str(), utf8Of(Hostname).c_str(), Port, TimeOut);
    return S_OK;
  });
}

HRESULT JKVStorageManagerCtrl::BeginHardStorages(BSTR Source, LONG Channel, BSTR Parameters, LONG* Result) {
  return withController([&](StorageManagerController& c) {
    *Result = c.beginHardStorages(utf8Of(Source).c_str(), Channel, utf8Of(Parameters).c_str());
    return S_OK;
  });
}

HRESULT JKVStorageManagerCtrl::AddStorage(BSTR Parameters, LONG* Result) {
  return withController([&](StorageManagerController& c) {
    *Result = c.addStorage(utf8Of(Parameters).c_str());
    return S_OK;
  });
}

HRESULT JKVStorageManagerCtrl::EndStorages(LONG* Result) {
  return withController([&](StorageManagerController& c) {
    *Result = c.endStorages();
    return S_OK;
  });
}

HRESULT JKVStorageManagerCtrl::StartStorages(BSTR* Result) {
  return withController([&](StorageManagerController& c) {
    char* text = nullptr;
    c.startStorages(text);
    *Result = takeText(text);
    return S_OK;
  });
}

HRESULT JKVStorageManagerCtrl::StopStorages(BSTR Ids, BSTR* Result) {
  return withController([&](StorageManagerController& c) {
    char* text = nullptr;
    // The returned text must be a new[] block of its own even when it repeats Ids, because the
    // UTF-8 copy of Ids is gone before takeText reads and deletes it.
    c.stopStorages(utf8Of(Ids).c_str(), text);
    *Result = takeText(text);
    return S_OK;
  });
}

HRESULT JKVStorageManagerCtrl::GetStat(BSTR* Stat) {
  return withController([&](StorageManagerController& c) {
    char* text = nullptr;
    c.getStat(text);
    *Stat = takeText(text);
    return S_OK;
  });
}

void JKVStorageManagerCtrl::onLinkUp() { Fire_LinkUp(); }

void JKVStorageManagerCtrl::onLinkDown(BSTR text) { Fire_LinkDown(text); }
