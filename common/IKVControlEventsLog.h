// IKVControlEventsLog.h - the base that makes a control log every event it fires: it owns the
// event-logging sink (EventDispatchLog.h) and advises it on the control's own connection point
// for *DIID.
//
// The control calls adviseSelf as the very last step of its FinalConstruct, so the sink holds
// the first slot of the point and each event is logged before any host sink receives it, and
// unadviseSelf in its FinalRelease. A point that cannot be found or refuses the sink leaves the
// events unlogged; nothing is reported, and unadviseSelf then offers the placeholder cookie,
// which the point refuses.
//
// T is the control class: it has an interface map (atlbase.h) whose objects answer
// IConnectionPointContainer.
//
// Thread safety: adviseSelf and unadviseSelf on the control's thread; the sink on any thread.
#pragma once

#include "common/EventDispatchLog.h"
#include "platform/com/runtime/connpoint.h"

template <class T, const IID* DIID, const GUID* LIBID>
class IKVControlEventsLog {
 public:
  IKVControlEventsLog() = default;
  virtual ~IKVControlEventsLog() = default;
  IKVControlEventsLog(const IKVControlEventsLog&) = delete;
  IKVControlEventsLog& operator=(const IKVControlEventsLog&) = delete;

  void adviseSelf() {
    cookie = kPlaceholderCookie;
    if (IConnectionPoint* point = ownPoint()) {
      point->Advise(static_cast<IDispatch*>(&sink), &cookie);
      point->Release();
    }
  }

  void unadviseSelf() {
    if (IConnectionPoint* point = ownPoint()) {
      point->Unadvise(cookie);
      point->Release();
    }
  }

 private:
  static constexpr DWORD kPlaceholderCookie = 0;

  // The control's connection point for *DIID with a reference, or null.
  IConnectionPoint* ownPoint() {
    IUnknown* const control = T::ComMap::identity(static_cast<T*>(this));
    IConnectionPointContainer* container = nullptr;
    if (FAILED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        container == nullptr)
      return nullptr;
    IConnectionPoint* point = nullptr;
    if (FAILED(container->FindConnectionPoint(*DIID, &point))) point = nullptr;
    container->Release();
    return point;
  }

  DWORD cookie = kPlaceholderCookie;
  EventDispatchLog<T, DIID, LIBID> sink;
};
