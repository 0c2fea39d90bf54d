// JKVVideoEquipmentManagerCtrl.h - the control class of KVVideoEquipmentManagerCtrl: a windowed control, invisible
// at run time, that reads and sets a video equipment unit's health through its VideoEquipmentController.
//
// The bases are those of RPCControlBases.h. Every member returns S_OK. Text members give the
// controller's answer text, or an empty text when the operation returns a negative result (-1 no
// link, -2 the call failed); the alarm members give the controller's result; SoftReboot and
// SelectMonitoredChannel give 1 or 0. The shared members (RPCControlDispatch.h) also form the
// object's JConnectorInterface.
//
// Link events: a link coming up fires LinkUp, a link going down LinkDown with the error's text,
// on the controller's queue thread (RPCControlLinkSink.h).
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces.
#pragma once

#include <memory>

#include "common/JConnectorInterface.h"
#include "common/RPCControlBases.h"
#include "controls/VideoEquipmentManagerCtrl/internal/VideoEquipmentController.h"
#include "kvactivexctrl/quartermaster/CProxy__IKVVideoEquipmentManagerCtrlEvents.h"
#include "kvactivexctrl/quartermaster/IKVVideoEquipmentManagerCtrl.h"

class JKVVideoEquipmentManagerCtrl
    : public RPCControlBases<JKVVideoEquipmentManagerCtrl, IKVVideoEquipmentManagerCtrl,
                             &IID_IKVVideoEquipmentManagerCtrl, &LIBID_QUARTERMASTERLib,
                             &CLSID_KVVideoEquipmentManagerCtrl, &DIID__IKVVideoEquipmentManagerCtrlEvents,
                             CProxy__IKVVideoEquipmentManagerCtrlEvents, JConnectorInterface> {
 public:
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  JKVVideoEquipmentManagerCtrl();
  ~JKVVideoEquipmentManagerCtrl() override;

  JRPCControllerInterface& rpcController() { return *controller; }
  void onLinkUp() { this->Fire_LinkUp(); }
  void onLinkDown(BSTR text) { this->Fire_LinkDown(text); }

  HRESULT STDMETHODCALLTYPE GetVideoPortsStats(BSTR* pBstrVideoPortsStats) override;
  HRESULT STDMETHODCALLTYPE GetAudioPortsStats(BSTR* pBstrAudioPortsStats) override;
  HRESULT STDMETHODCALLTYPE GetDiskInfos(BSTR* pBstrDiskInfos) override;
  HRESULT STDMETHODCALLTYPE GetSmartStatus(LONG lIndex, BSTR* pBstrSmartStatus) override;
  HRESULT STDMETHODCALLTYPE GetNetworkAdapterInfos(BSTR* pBstrNetworkAdapterInfos) override;
  HRESULT STDMETHODCALLTYPE GetNetworkAdapterStats(LONG lIndex, BSTR* pBstrNetworkAdapterStats) override;
  HRESULT STDMETHODCALLTYPE GetSystemHealthStats(BSTR* pBstrSystemHealthStats) override;
  HRESULT STDMETHODCALLTYPE GetSystemInfos(BSTR* pBstrSystemInfos) override;
  HRESULT STDMETHODCALLTYPE GetVideoCircuits(BSTR* pBstrVideoCircuits) override;
  HRESULT STDMETHODCALLTYPE GetAlarms(BSTR* pBstrAlarms) override;
  HRESULT STDMETHODCALLTYPE GetAlarmThresholds(BSTR* pBstrAlarmThresholds) override;
  HRESULT STDMETHODCALLTYPE SetAlarmThresholds(BSTR BstrAlarmName, double dMinVal, double dMaxVal,
                                               LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE AcknowledgeAlarm(BSTR BstrAlarmName, LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE SetAlarmEnabled(BSTR BstrAlarmName, LONG lEnabled, LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE GetUptime(BSTR* pBstrUptime) override;
  HRESULT STDMETHODCALLTYPE SoftReboot(LONG* pbSuccess) override;
  HRESULT STDMETHODCALLTYPE ListPlugins(BSTR* pBstrPlugins) override;
  HRESULT STDMETHODCALLTYPE GetPluginInfos(BSTR bstrPluginId, BSTR* pBstrPluginInfos) override;
  HRESULT STDMETHODCALLTYPE SelectMonitoredChannel(LONG lEnabled, LONG* pbSuccess) override;
  HRESULT STDMETHODCALLTYPE GetRaidStatus(LONG lIndex, BSTR* pBstrRaidStatus) override;

 private:
  std::unique_ptr<VideoEquipmentController> controller;
};
