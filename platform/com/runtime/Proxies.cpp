// Proxies.cpp - the proxies of IDispatch, IProvideClassInfo(2), IConnectionPointContainer and
// IConnectionPoint, each carrying its calls into the apartment of its object.
#include "platform/com/runtime/Proxies.h"

#include "platform/com/automation/dispatch.h"
#include "platform/com/automation/errorinfo.h"
#include "platform/com/base/LayerObject.h"
#include "platform/com/runtime/connpoint.h"
#include "platform/com/typeinfo/TypeLibTables.h"
#include "platform/com/typeinfo/classinfo.h"

namespace kvcom {

namespace {

// Lets a thread use an object that lives in another apartment by forwarding calls to the object's
// home. interfaceInCallerApartment is the way in: at home it queries the object directly,
// elsewhere makeProxy picks a proxy class by IID. The Proxy base supplies inside(), which enters
// the home apartment and fetches the real pointer there. When an interface other than the exported
// one is wanted, exportSibling queries for it at home and wraps the answer in a new Exported.
// PointProxy and ContainerProxy wrap each other's results likewise, so connection points and
// containers reach the caller as proxies.
HRESULT makeProxy(const std::shared_ptr<Exported>& exported, REFIID iid, void** object);

// What every proxy shares: its Exported, QueryInterface and the call into the home apartment.
template <class Interface>
class Proxy : public LayerObject<Interface> {
 public:
  explicit Proxy(std::shared_ptr<Exported> exported) : exported(std::move(exported)) {}

  // What this proxy covers is answered by the proxy itself; any other IID goes to makeProxy, which
  // hands back a separate proxy on the same Exported or on a sibling.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == exported->iid() || answers(iid)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    return makeProxy(exported, iid, object);
  }

 protected:
  // Tells which IIDs, besides IUnknown and the exported one, the proxy can serve from the pointer
  // it has.
  virtual bool answers(REFIID iid) const = 0;

  // Runs use(object) inside the object's apartment; CO_E_OBJNOTCONNECTED once it has ended.
  template <class Use>
  HRESULT inside(Use use) {
    return exported->home()->call([&]() -> HRESULT {
      // Fetched within the call rather than before it, since the object may be let go before the
      // call gets to run.
      Interface* const target = exported->as<Interface>();
      return target == nullptr ? CO_E_OBJNOTCONNECTED : use(target);
    });
  }

  const std::shared_ptr<Exported> exported;
};

class DispatchProxy final : public Proxy<IDispatch> {
 public:
  using Proxy::Proxy;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return inside([&](IDispatch* target) { return target->GetTypeInfoCount(count); });
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return inside([&](IDispatch* target) { return target->GetTypeInfo(index, lcid, info); });
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return inside([&](IDispatch* target) { return target->GetIDsOfNames(iid, names, count, lcid, ids); });
  }
  // A failure's error object moves from the object's thread to the caller's.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
    IErrorInfo* error = nullptr;
    const HRESULT hr = inside([&](IDispatch* target) {
      const HRESULT invoked = target->Invoke(member, iid, lcid, flags, params, result, exception, argError);
      // Error objects are kept per thread, so for a single-threaded home this has to run in the
      // same call, before other work on that thread can replace the error.
      if (FAILED(invoked) && exported->home()->kind() == ApartmentKind::SingleThreaded) GetErrorInfo(0, &error);
      return invoked;
    });
    if (error != nullptr) {
      SetErrorInfo(0, error);
      error->Release();
    }
    return hr;
  }

 private:
  // The Exported may hold a more specific dispatch interface; its pointer is used as an IDispatch
  // all the same, so IDispatch needs no new query.
  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }
};

class ClassInfoProxy final : public Proxy<IProvideClassInfo2> {
 public:
  using Proxy::Proxy;

  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    return inside([&](IProvideClassInfo2* target) { return target->GetClassInfo(info); });
  }
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
    // The pointer may be a plain IProvideClassInfo, whose vtable ends before GetGUID; only an
    // Exported made for IProvideClassInfo2 can take this call.
    if (exported->iid() != IID_IProvideClassInfo2) return E_NOTIMPL;
    return inside([&](IProvideClassInfo2* target) { return target->GetGUID(kind, guid); });
  }

 private:
  bool answers(REFIID iid) const override { return iid == IID_IProvideClassInfo; }
};

// The interface `iid` of the object of `from`, asked inside its apartment, as a new Exported.
HRESULT exportSibling(const std::shared_ptr<Exported>& from, REFIID iid, std::shared_ptr<Exported>& out) {
  return from->home()->call([&]() -> HRESULT {
    IUnknown* const target = from->as<IUnknown>();
    if (target == nullptr) return CO_E_OBJNOTCONNECTED;
    void* pointer = nullptr;
    const HRESULT hr = target->QueryInterface(iid, &pointer);
    // The reference from QueryInterface is not released here: it goes with the pointer into the
    // Exported. On failure out stays untouched.
    if (SUCCEEDED(hr)) out = std::make_shared<Exported>(from->home(), pointer, iid);
    return hr;
  });
}

class ContainerProxy;

class PointProxy final : public Proxy<IConnectionPoint> {
 public:
  using Proxy::Proxy;

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    return inside([&](IConnectionPoint* target) { return target->GetConnectionInterface(iid); });
  }
  // Defined after ContainerProxy, which has to be complete before one can be created.
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  // The sink is exported from the caller's apartment, so that events fired by the object travel
  // back there. The point is asked for its event interface first, because the sink is queried and
  // exported under exactly that IID.
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    *cookie = 0;
    const std::shared_ptr<ComApartment> caller = currentApartmentObject();
    if (!caller) return CO_E_NOTINITIALIZED;
    IID eventIid{};
    HRESULT hr = GetConnectionInterface(&eventIid);
    if (FAILED(hr)) return hr;
    void* eventSink = nullptr;
    if (FAILED(sink->QueryInterface(eventIid, &eventSink))) return CONNECT_E_CANNOTCONNECT;
    const auto exportedSink = std::make_shared<Exported>(caller, eventSink, eventIid);
    return inside([&](IConnectionPoint* target) {
      void* sinkProxy = nullptr;
      // The current apartment is now the object's, so this yields a proxy to the sink, or the sink
      // itself when both share an apartment. An event interface that makeProxy does not cover ends
      // as CONNECT_E_CANNOTCONNECT.
      if (FAILED(interfaceInCallerApartment(exportedSink, eventIid, &sinkProxy))) return CONNECT_E_CANNOTCONNECT;
      const HRESULT advised = target->Advise(static_cast<IUnknown*>(sinkProxy), cookie);
      // By COM's rules Advise takes its own reference to a sink it keeps, so this one is no longer
      // needed.
      static_cast<IUnknown*>(sinkProxy)->Release();
      return advised;
    });
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    return inside([&](IConnectionPoint* target) { return target->Unadvise(cookie); });
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override {
    if (connections != nullptr) *connections = nullptr;
    return E_NOTIMPL;
  }

 private:
  bool answers(REFIID) const override { return false; }
};

class ContainerProxy final : public Proxy<IConnectionPointContainer> {
 public:
  using Proxy::Proxy;

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points != nullptr) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    std::shared_ptr<Exported> found;
    const HRESULT hr = inside([&](IConnectionPointContainer* target) {
      IConnectionPoint* inner = nullptr;
      const HRESULT h = target->FindConnectionPoint(iid, &inner);
      // Wrapped while still in the home apartment, so the raw pointer does not leave it. Success
      // with a null pointer leaves found empty and becomes CONNECT_E_NOCONNECTION below.
      if (SUCCEEDED(h) && inner != nullptr)
        found = std::make_shared<Exported>(exported->home(), inner, IID_IConnectionPoint);
      return h;
    });
    if (FAILED(hr)) return hr;
    if (!found) return CONNECT_E_NOCONNECTION;
    *point = new PointProxy(std::move(found));
    return S_OK;
  }

 private:
  bool answers(REFIID) const override { return false; }
};

HRESULT PointProxy::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = nullptr;
  std::shared_ptr<Exported> found;
  const HRESULT hr = inside([&](IConnectionPoint* target) {
    IConnectionPointContainer* inner = nullptr;
    const HRESULT h = target->GetConnectionPointContainer(&inner);
    if (SUCCEEDED(h) && inner != nullptr)
      found = std::make_shared<Exported>(exported->home(), inner, IID_IConnectionPointContainer);
    return h;
  });
  if (FAILED(hr)) return hr;
  if (!found) return E_FAIL;
  *container = new ContainerProxy(std::move(found));
  return S_OK;
}

HRESULT makeProxy(const std::shared_ptr<Exported>& exported, REFIID iid, void** object) {
  *object = nullptr;
  // IUnknown is served by an IDispatch proxy, so an object in another apartment must support
  // IDispatch even when only IUnknown is asked for.
  const bool generic = iid == IID_IUnknown || iid == IID_IDispatch;
  const bool dispatch = generic || isDispatchInterface(iid);
  if (!dispatch && iid != IID_IProvideClassInfo && iid != IID_IProvideClassInfo2 &&
      iid != IID_IConnectionPointContainer)
    return E_NOINTERFACE;
  std::shared_ptr<Exported> target = exported;
  // A generic request can reuse any exported dispatch interface; other requests need the exact
  // IID. An Exported for IProvideClassInfo asked for IUnknown, for instance, is not reused: the
  // object is queried for IDispatch at home.
  const bool reuse = generic ? isDispatchInterface(exported->iid()) : exported->iid() == iid;
  if (!reuse) {
    const HRESULT hr = exportSibling(exported, generic ? IID_IDispatch : iid, target);
    if (FAILED(hr)) return hr;
  }
  if (dispatch) {
    *object = static_cast<IDispatch*>(new DispatchProxy(std::move(target)));
  } else if (iid == IID_IConnectionPointContainer) {
    *object = static_cast<IConnectionPointContainer*>(new ContainerProxy(std::move(target)));
  } else {
    IProvideClassInfo2* const proxy = new ClassInfoProxy(std::move(target));
    *object = iid == IID_IProvideClassInfo ? static_cast<IProvideClassInfo*>(proxy) : proxy;
  }
  return S_OK;
}

}  // namespace

HRESULT interfaceInCallerApartment(const std::shared_ptr<Exported>& exported, REFIID iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  const std::shared_ptr<ComApartment> caller = currentApartmentObject();
  if (!caller) return CO_E_NOTINITIALIZED;
  const std::shared_ptr<ComApartment>& home = exported->home();
  // makeProxy does not enter the home apartment when it reuses the Exported, so an ended apartment
  // has to be noticed here.
  if (!home->alive()) return CO_E_OBJNOTCONNECTED;
  if (caller != home) return makeProxy(exported, iid, object);
  IUnknown* const target = exported->as<IUnknown>();
  return target == nullptr ? CO_E_OBJNOTCONNECTED : target->QueryInterface(iid, object);
}

}  // namespace kvcom
