// RPCControlGuardedDispatch.h - the shared members (RPCControlDispatch.h) of a control that makes
// its controller again when it holds none: each member that needs the controller first makes
// sure of it, and fails with DISP_E_EXCEPTION and the error information "Out of memory: cannot
// instantiate component properly." (for the interface *piid) when it cannot be made.
//
// T provides, besides what RPCControlDispatch asks for:
//   bool ensureController();   // makes the controller when there is none; whether there is one
// rpcController() is called only after ensureController() said yes. GetId and the four Extract
// members never need the controller; a control whose GetId does wraps it in guarded() itself.
//
// Thread safety: the control's apartment thread, as the members.
#pragma once

#include "common/RPCControlDispatch.h"

template <class T, class I, const IID* piid, const GUID* plibid, class... Connector>
class RPCControlGuardedDispatch : public RPCControlDispatch<T, I, piid, plibid, Connector...> {
  using Shared = RPCControlDispatch<T, I, piid, plibid, Connector...>;

 public:
  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override {
    return guarded([&] { return Shared::get_Server(pVal); });
  }
  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override {
    return guarded([&] { return Shared::put_Server(newVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) override {
    return guarded([&] { return Shared::get_Port(pVal); });
  }
  HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) override {
    return guarded([&] { return Shared::put_Port(newVal); });
  }
  HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) override {
    return guarded([&] { return Shared::get_TimeOut(pVal); });
  }
  HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) override {
    return guarded([&] { return Shared::put_TimeOut(newVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) override {
    return guarded([&] { return Shared::get_Blocking(pVal); });
  }
  HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) override {
    return guarded([&] { return Shared::put_Blocking(newVal); });
  }
  HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) override {
    return guarded([&] { return Shared::get_Status(pVal); });
  }
  HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) override {
    return guarded([&] { return Shared::Connect(pResult); });
  }
  HRESULT STDMETHODCALLTYPE Disconnect() override {
    return guarded([&] { return Shared::Disconnect(); });
  }
  HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) override {
    return guarded([&] { return Shared::Rehash(pResult); });
  }

 protected:
  // call() once the control holds a controller; the out-of-memory error when it cannot have one.
  template <class Call>
  HRESULT guarded(Call call) {
    if (!static_cast<T*>(this)->ensureController())
      return T::Error(u"Out of memory: cannot instantiate component properly.", *piid, DISP_E_EXCEPTION);
    return call();
  }
};
