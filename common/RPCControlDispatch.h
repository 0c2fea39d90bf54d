// RPCControlDispatch.h - the logging dispatch of an RPC-backed control with the shared members
// already implemented: Server, Port, TimeOut, Blocking, Status, Connect, Disconnect, Rehash,
// GetId and the four Extract members, each forwarding to RPCControlMembers.
//
// Use it in place of IKVDispatchImpl when the control's dual interface I declares these members
// in their common form (names and signatures of JConnectorInterface, plus
//   ExtractInteger(BSTR, BSTR, LONG*), ExtractString(BSTR, BSTR, BSTR*),
//   ExtractBoolean(BSTR, BSTR, LONG*), ExtractNumber(BSTR, BSTR, double*));
// the dispids are the control's own, in its member table. T provides
//   JRPCControllerInterface& rpcController();
// and derives from RPCControlLinkSink<T>. Connector... is JConnectorInterface for a control that
// offers it: its operations are then these same members, and its linkDown and linkUp are the
// link sink's.
//
// Thread safety: the control's apartment thread, as the members; linkDown and linkUp on the
// controller's queue thread.
#pragma once

#include "common/IKVDispatchImpl.h"
#include "common/JConnectorInterface.h"
#include "common/RPCControlMembers.h"
#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"

// JConnectorInterface with its link operations forwarded to T's link sink.
template <class T>
class ForwardingConnector : public JConnectorInterface {
 public:
  void linkDown(JRPCController* context, JError* error) override {
    static_cast<JRPCNotifyWithContext*>(static_cast<T*>(this))->linkDown(context, error);
  }
  void linkUp(JRPCController* context) override {
    static_cast<JRPCNotifyWithContext*>(static_cast<T*>(this))->linkUp(context);
  }

 protected:
  ~ForwardingConnector() = default;
};

template <class T, class C>
struct ConnectorBaseOf;
template <class T>
struct ConnectorBaseOf<T, JConnectorInterface> {
  using type = ForwardingConnector<T>;
};

template <class T, class I, const IID* piid, const GUID* plibid, class... Connector>
class RPCControlDispatch : public IKVDispatchImpl<T, I, piid, plibid>, public ConnectorBaseOf<T, Connector>::type... {
 public:
  HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) override { return RPCControlMembers::getServer(link(), pVal); }
  HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) override { return RPCControlMembers::putServer(link(), newVal); }
  HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) override { return RPCControlMembers::getPort(link(), pVal); }
  HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) override { return RPCControlMembers::putPort(link(), newVal); }
  HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) override { return RPCControlMembers::getTimeOut(link(), pVal); }
  HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) override { return RPCControlMembers::putTimeOut(link(), newVal); }
  HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) override { return RPCControlMembers::getBlocking(link(), pVal); }
  HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) override {
    return RPCControlMembers::putBlocking(link(), newVal);
  }
  HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) override { return RPCControlMembers::getStatus(link(), pVal); }
  HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) override { return RPCControlMembers::connect(link(), pResult); }
  HRESULT STDMETHODCALLTYPE Disconnect() override { return RPCControlMembers::disconnect(link()); }
  HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) override { return RPCControlMembers::rehash(link(), pResult); }
  HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) override {
    return RPCControlMembers::getId(static_cast<I*>(this), *piid, pInterface);
  }
  HRESULT STDMETHODCALLTYPE ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) override {
    return RPCControlMembers::extractInteger(bstrParameter, bstrParams, plValue);
  }
  HRESULT STDMETHODCALLTYPE ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) override {
    return RPCControlMembers::extractString(bstrParameter, bstrParams, pbstrValue);
  }
  HRESULT STDMETHODCALLTYPE ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) override {
    return RPCControlMembers::extractBoolean(bstrParameter, bstrParams, pbValue);
  }
  HRESULT STDMETHODCALLTYPE ExtractNumber(BSTR bstrParameter, BSTR bstrParams, double* pdValue) override {
    return RPCControlMembers::extractNumber(bstrParameter, bstrParams, pdValue);
  }

 private:
  JRPCControllerInterface& link() { return static_cast<T*>(this)->rpcController(); }
};
