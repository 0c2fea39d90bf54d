// JConnectorInterface.h - the shared connection members of a control as plain operations of the
// object, for code that holds the control class rather than its automation interface.
//
// Each operation does what the automation member of the same name does (RPCControlMembers.h);
// the last two are the link sink's own operations (JRPCNotifyWithContext.h), so a class that
// derives from both implements each of them once. The slot order is fixed: get and put TimeOut,
// get and put Blocking, get Status, get and put Port, get and put Server, Rehash, Disconnect,
// Connect, GetId, linkDown, linkUp. Objects are never deleted through this interface.
//
// Thread safety: as the control's members; linkDown and linkUp on the controller's queue thread.
#pragma once

#include "platform/com/automation/variant.h"

class JError;
class JRPCController;

class JConnectorInterface {
 public:
  virtual HRESULT STDMETHODCALLTYPE get_TimeOut(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TimeOut(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Blocking(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Blocking(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Port(LONG* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Port(LONG newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Server(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Server(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE Rehash(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
  virtual HRESULT STDMETHODCALLTYPE Connect(LONG* pResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetId(LONG* pInterface) = 0;
  virtual void linkDown(JRPCController* context, JError* error) = 0;
  virtual void linkUp(JRPCController* context) = 0;

 protected:
  ~JConnectorInterface() = default;
};
