// JKVRemoteMonitoringCtrl.h - the control class of KVRemoteMonitoringCtrl: a windowed control, invisible at run
// time, that reads and sets a site's hardware monitoring unit through its RemoteMonitoringController.
//
// The bases are those of RPCControlBases.h. Every member returns S_OK. Text members give the
// controller's answer text, an empty text when the controller returns -1 (no link) and
// "Serial link down" for any other negative result (getAlarmSettings gives "Serial link down"
// for -1 too); the set members and Reboot give the controller's result. GetSystemID gives the
// answer's string parameter "szSystemId", empty when the answer lacks it.
//
// Link events: a link coming up fires LinkUp, a link going down LinkDown with the error's text,
// on the controller's queue thread (RPCControlLinkSink.h).
//
// Thread safety: the control lives in the single-threaded apartment of the thread that created
// it; other threads reach it through marshalled interfaces.
#pragma once

#include <memory>

#include "common/RPCControlBases.h"
#include "controls/remotemonitoringctrl/internal/RemoteMonitoringController.h"
#include "kvactivexctrl/outpost/CProxy__IKVRemoteMonitoringCtrlEvents.h"
#include "kvactivexctrl/outpost/IKVRemoteMonitoringCtrl.h"

class JKVRemoteMonitoringCtrl
    : public RPCControlBases<JKVRemoteMonitoringCtrl, IKVRemoteMonitoringCtrl, &IID_IKVRemoteMonitoringCtrl,
                             &LIBID_OUTPOSTLib, &CLSID_KVRemoteMonitoringCtrl, &DIID__IKVRemoteMonitoringCtrlEvents,
                             CProxy__IKVRemoteMonitoringCtrlEvents> {
 public:
  // Writes or removes the class's registry keys (ClassTable.cpp).
  static HRESULT UpdateRegistry(BOOL registering);

  JKVRemoteMonitoringCtrl();
  ~JKVRemoteMonitoringCtrl() override;

  JRPCControllerInterface& rpcController() { return *controller; }
  void onLinkUp() { this->Fire_LinkUp(); }
  void onLinkDown(BSTR text) { this->Fire_LinkDown(text); }

  HRESULT STDMETHODCALLTYPE GetModuleInfos(BSTR* bstrModuleInfos) override;
  HRESULT STDMETHODCALLTYPE AcknowledgeSoftAlarm(BSTR BstrAlarmName, LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE GetSoftAlarmThresholds(BSTR* pBstrAlarmThresholds) override;
  HRESULT STDMETHODCALLTYPE GetSoftAlarms(BSTR* pBstrAlarms) override;
  HRESULT STDMETHODCALLTYPE GetStats(BSTR* pBstrStats) override;
  HRESULT STDMETHODCALLTYPE GetSystemID(BSTR* pBstrSystemID) override;
  HRESULT STDMETHODCALLTYPE GetTime(BSTR* pBstrTime) override;
  HRESULT STDMETHODCALLTYPE SetSoftAlarmEnabled(BSTR BstrAlarmName, LONG lEnabled, LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE SetBoardID(LONG lBoardID, LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE SetSoftAlarmThresholds(BSTR BstrAlarmName, double dMinVal, double dMaxVal,
                                                   LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE SetSystemID(BSTR bstrSystemID, LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE SetTime(LONG lYear, LONG lMonth, LONG lDay, LONG lHour, LONG lMinute,
                                    LONG* plErrorCode) override;
  HRESULT STDMETHODCALLTYPE Reboot(LONG* plErrorCode) override;

  HRESULT STDMETHODCALLTYPE setAlarmThresholds(BSTR name, double min, double max, LONG* result) override;
  HRESULT STDMETHODCALLTYPE setAlarmSettings(SHORT minorRelay, SHORT majorRelay, SHORT criticalRelay, SHORT alarmSound,
                                             LONG* result) override;
  HRESULT STDMETHODCALLTYPE setAlarmLevels(BSTR name, BSTR level, LONG* result) override;
  HRESULT STDMETHODCALLTYPE getAlarmSettings(BSTR* settings) override;
  HRESULT STDMETHODCALLTYPE getAlarms(BSTR* alarms) override;

 private:
  std::unique_ptr<RemoteMonitoringController> controller;
};
