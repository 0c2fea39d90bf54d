// JKVMonitorManagerCtrl2.cpp - construction and destruction of the control, its shared connection
// members and its link events.
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl2.h"

#include "common/AutoSizedControl.h"
#include "common/RPCControlMembers.h"
#include "common/RPCControlTeardown.h"
#include "kvactivexctrl/kvmonitorcontroller/Ctrl2Text.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"

// Ties the control to its one controller object: builds it, tears it down, and passes the
// connection members through to it by way of the shared RPCControlMembers helpers. The pointer
// stays null when creation failed, so the members that need the controller test it first and
// otherwise answer with a fixed value or do nothing. The Extract members and GetId work without
// it. Reports travel the other way: the controller is handed this object's notification base, and
// the link handlers turn link changes into host events.
std::span<const kvcom::PropertyMapEntry> JKVMonitorManagerCtrl2::GetPropertyMap() {
  static constexpr kvcom::PropertyMapEntry map[] = {kvcom::extentWidthProperty<JKVMonitorManagerCtrl2>(),
                                                    kvcom::extentHeightProperty<JKVMonitorManagerCtrl2>()};
  // The span only points at the array, which must therefore be static to outlive this call.
  return map;
}

JKVMonitorManagerCtrl2::JKVMonitorManagerCtrl2() {
  makeAutoSizedControl(*this, 25);
  try {
    // The controller keeps working with a pointer into this object, so it must be gone before the
    // object's bases are. If creation throws, the Windows Sockets start below is skipped as well.
    controller = std::make_unique<MonitorController2>(static_cast<JRPCNotifyWithContext*>(this));
    initWinsock();
    // Set only once the start has succeeded, so that the destructor ends no start that never
    // happened.
    winsockStarted = true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

JKVMonitorManagerCtrl2::~JKVMonitorManagerCtrl2() {
  try {
    // An explicit reset, rather than leaving it to member destruction, puts the controller's end
    // inside the message loop and ahead of the sockets cleanup.
    runRetrievingMessages([this] { controller.reset(); });
    if (winsockStarted) cleanupWinsock();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void JKVMonitorManagerCtrl2::onLinkUp() {
  Fire_LinkUp();
  Fire_Connect();
}

// The text that comes with the report is dropped; neither event carries it.
void JKVMonitorManagerCtrl2::onLinkDown(BSTR) {
  Fire_LinkDown();
  Fire_TimedOut();
}

HRESULT JKVMonitorManagerCtrl2::get_Server(BSTR* pVal) {
  if (!controller) {
    *pVal = newBstrFromUtf8(nullptr);
    return S_OK;
  }
  return RPCControlMembers::getServer(*controller, pVal);
}

HRESULT JKVMonitorManagerCtrl2::put_Server(BSTR newVal) {
  // Without a controller the value is discarded, yet the host still sees S_OK.
  if (!controller) return S_OK;
  return RPCControlMembers::putServer(*controller, newVal);
}

HRESULT JKVMonitorManagerCtrl2::get_Port(LONG* pVal) {
  if (!controller) {
    *pVal = 0;
    return S_OK;
  }
  return RPCControlMembers::getPort(*controller, pVal);
}

HRESULT JKVMonitorManagerCtrl2::put_Port(LONG newVal) {
  if (!controller) return S_OK;
  return RPCControlMembers::putPort(*controller, newVal);
}

HRESULT JKVMonitorManagerCtrl2::get_TimeOut(LONG* pVal) {
  if (!controller) {
    *pVal = 0;
    return S_OK;
  }
  return RPCControlMembers::getTimeOut(*controller, pVal);
}

HRESULT JKVMonitorManagerCtrl2::put_TimeOut(LONG newVal) {
  if (!controller) return S_OK;
  return RPCControlMembers::putTimeOut(*controller, newVal);
}

HRESULT JKVMonitorManagerCtrl2::get_Blocking(LONG* pVal) {
  if (!controller) {
    *pVal = 0;
    return S_OK;
  }
  return RPCControlMembers::getBlocking(*controller, pVal);
}

HRESULT JKVMonitorManagerCtrl2::put_Blocking(LONG newVal) {
  if (!controller) return S_OK;
  return RPCControlMembers::putBlocking(*controller, newVal);
}

HRESULT JKVMonitorManagerCtrl2::get_Status(LONG* pVal) {
  if (!controller) {
    *pVal = 0;
    return S_OK;
  }
  return RPCControlMembers::getStatus(*controller, pVal);
}

HRESULT JKVMonitorManagerCtrl2::Connect(SHORT* pnResult) {
  if (!controller) {
    *pnResult = -1;
    return S_OK;
  }
  return RPCControlMembers::connect(*controller, pnResult);
}

HRESULT JKVMonitorManagerCtrl2::Disconnect() {
  if (!controller) return S_OK;
  return RPCControlMembers::disconnect(*controller);
}

HRESULT JKVMonitorManagerCtrl2::Rehash() {
  if (!controller) return S_OK;
  // The interface gives Rehash no out argument, so the host gets only the HRESULT back.
  return RPCControlMembers::rehash(*controller, nullptr);
}

HRESULT JKVMonitorManagerCtrl2::ExtractInteger(BSTR bstrParameter, BSTR bstrParams, LONG* plValue) {
  return RPCControlMembers::extractInteger(bstrParameter, bstrParams, plValue);
}

HRESULT JKVMonitorManagerCtrl2::ExtractString(BSTR bstrParameter, BSTR bstrParams, BSTR* pbstrValue) {
  return RPCControlMembers::extractString(bstrParameter, bstrParams, pbstrValue);
}

HRESULT JKVMonitorManagerCtrl2::ExtractBoolean(BSTR bstrParameter, BSTR bstrParams, LONG* pbValue) {
  return RPCControlMembers::extractBoolean(bstrParameter, bstrParams, pbValue);
}

HRESULT JKVMonitorManagerCtrl2::ExtractNumber(BSTR bstrParameter, BSTR bstrParams, float* pfValue) {
  return RPCControlMembers::extractNumber(bstrParameter, bstrParams, pfValue);
}

HRESULT JKVMonitorManagerCtrl2::GetId(LONG* plId) {
  // The cast picks, among the many bases, the interface that matches the IID beside it; change the
  // two together.
  return RPCControlMembers::getId(static_cast<IKVMonitorManagerCtrl2*>(this), IID_IKVMonitorManagerCtrl2, plId);
}
