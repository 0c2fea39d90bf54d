// atlconnpoint.h - connection points inside a control: IConnectionPointImpl (sinks kept in a
// CComDynamicUnkArray, fired on the control's own thread), IConnectionPointContainerImpl and
// IPropertyNotifySinkCP.
//
// A connection point is a base of its control class T, but its IConnectionPoint is a separate
// face (kvcom::ConnectionPointFace) whose references are the control's: T's own IUnknown
// methods would otherwise take over the point's. T lists its points for the container:
//
//   class CLink : ..., public CProxy_ILinkEvents<CLink>, public IPropertyNotifySinkCP<CLink>,
//                 public IConnectionPointContainerImpl<CLink> {
//     using ConnectionPointMap = kvcom::ConnectionPointMap<CProxy_ILinkEvents<CLink>, IPropertyNotifySinkCP<CLink>>;
//   };
//
// A type in the map provides `static const IID& connectionIid()` and
// `IConnectionPoint* connectionPoint()`; a connection point of another kind (one that keeps its
// sinks elsewhere) joins the map by providing the same two and a ConnectionPointFace over
// itself.
//
// The plain point holds a reference to each sink; the cookie it hands out names the sink's slot
// (atlunkarray.h). The point is read under T's lock.
//
// Thread safety: as T's lock; the plain point is meant to be fired on the control's thread.
#pragma once

#include <vector>

#include "platform/com/atlbase.h"
#include "platform/com/atlenum.h"
#include "platform/com/atlunkarray.h"
#include "platform/com/ocidl.h"

namespace kvcom {

// The IConnectionPoint of a point that lives inside its container object. `Owner` provides
// containerUnknown() (the container's IUnknown, which counts the references) and the
// IConnectionPoint methods past IUnknown under the same names.
template <class Owner>
class ConnectionPointFace final : public IConnectionPoint {
 public:
  explicit ConnectionPointFace(Owner& owner) : owner(owner) {}
  ConnectionPointFace(const ConnectionPointFace&) = delete;
  ConnectionPointFace& operator=(const ConnectionPointFace&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner.containerUnknown()->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner.containerUnknown()->Release(); }
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override { return owner.GetConnectionInterface(iid); }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
    return owner.GetConnectionPointContainer(container);
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override { return owner.Advise(sink, cookie); }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return owner.Unadvise(cookie); }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override {
    return owner.EnumConnections(connections);
  }

 private:
  Owner& owner;
};

// The connection points of a class, in the order EnumConnectionPoints gives them.
template <class... Points>
struct ConnectionPointMap {
  // The point for `iid`, without a reference added, or null.
  template <class T>
  static IConnectionPoint* find(T* self, REFIID iid) {
    IConnectionPoint* found = nullptr;
    (void)((iid == Points::connectionIid() ? (found = static_cast<Points*>(self)->connectionPoint(), true) : false) ||
           ...);
    return found;
  }
  // Every point, with a reference added to each.
  template <class T>
  static std::vector<IConnectionPoint*> all(T* self) {
    std::vector<IConnectionPoint*> points;
    (points.push_back(static_cast<Points*>(self)->connectionPoint()), ...);
    for (IConnectionPoint* point : points) point->AddRef();
    return points;
  }
};

}  // namespace kvcom

template <class T, const IID* piid, class CDV = CComDynamicUnkArray>
class IConnectionPointImpl {
 public:
  IConnectionPointImpl() : face(*this) {}
  // Releases every sink still advised.
  ~IConnectionPointImpl() {
    for (int i = 0; i < sinks.GetSize(); ++i) {
      if (IUnknown* sink = sinks.GetAt(i)) sink->Release();
    }
    sinks.clear();
  }
  IConnectionPointImpl(const IConnectionPointImpl&) = delete;
  IConnectionPointImpl& operator=(const IConnectionPointImpl&) = delete;

  static const IID& connectionIid() { return *piid; }
  IConnectionPoint* connectionPoint() { return &face; }
  IUnknown* containerUnknown() { return T::ComMap::identity(static_cast<T*>(this)); }

  // The sink of slot `index` with a reference added for the caller, or null (an empty slot, an
  // index outside the slots).
  IUnknown* getAt(int index) {
    T* const self = static_cast<T*>(this);
    self->Lock();
    IUnknown* const sink = sinks.GetAt(index);
    if (sink != nullptr) sink->AddRef();
    self->Unlock();
    return sink;
  }
  // The number of slots, filled or empty, as the firing loop reads it once.
  int sinkSlotCount() {
    T* const self = static_cast<T*>(this);
    self->Lock();
    const int size = sinks.GetSize();
    self->Unlock();
    return size;
  }

  HRESULT GetConnectionInterface(IID* iid) {
    if (iid == nullptr) return E_POINTER;
    *iid = *piid;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) return E_POINTER;
    return containerUnknown()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
  }
  // E_POINTER for a null sink or cookie place; CONNECT_E_CANNOTCONNECT when the sink lacks the
  // event interface; CONNECT_E_ADVISELIMIT when the slots cannot grow. *cookie is 0 on failure.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) {
    if (cookie == nullptr) return E_POINTER;
    *cookie = 0;
    if (sink == nullptr) return E_POINTER;
    IUnknown* events = nullptr;
    const HRESULT hr = sink->QueryInterface(*piid, reinterpret_cast<void**>(&events));
    if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
    if (FAILED(hr)) return hr;
    T* const self = static_cast<T*>(this);
    self->Lock();
    *cookie = sinks.Add(events);
    self->Unlock();
    if (*cookie != 0) return S_OK;
    events->Release();
    return CONNECT_E_ADVISELIMIT;
  }
  // CONNECT_E_NOCONNECTION for a cookie that names no sink.
  HRESULT Unadvise(DWORD cookie) {
    T* const self = static_cast<T*>(this);
    self->Lock();
    IUnknown* const sink = sinks.GetUnknown(cookie);
    if (sink != nullptr) sinks.Remove(cookie);
    self->Unlock();
    if (sink == nullptr) return CONNECT_E_NOCONNECTION;
    sink->Release();
    return S_OK;
  }
  // A snapshot of the advised sinks in slot order.
  HRESULT EnumConnections(IEnumConnections** connections) {
    if (connections == nullptr) return E_POINTER;
    *connections = nullptr;
    std::vector<CONNECTDATA> records;
    T* const self = static_cast<T*>(this);
    self->Lock();
    for (int i = 0; i < sinks.GetSize(); ++i) {
      if (IUnknown* sink = sinks.GetAt(i)) {
        sink->AddRef();
        records.push_back({sink, sinks.GetCookie(i)});
      }
    }
    self->Unlock();
    return kvcom::createConnectionEnumerator(std::move(records), connections);
  }

 protected:
  CDV sinks;

 private:
  kvcom::ConnectionPointFace<IConnectionPointImpl> face;
};

template <class T>
class IConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points == nullptr) return E_POINTER;
    *points = nullptr;
    return kvcom::createConnectionPointEnumerator(T::ConnectionPointMap::all(static_cast<T*>(this)), points);
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = T::ConnectionPointMap::find(static_cast<T*>(this), iid);
    if (*point == nullptr) return CONNECT_E_NOCONNECTION;
    (*point)->AddRef();
    return S_OK;
  }
};

// The property-change connection point of a control (IPropertyNotifySink sinks).
template <class T>
class IPropertyNotifySinkCP : public IConnectionPointImpl<T, &IID_IPropertyNotifySink> {};
