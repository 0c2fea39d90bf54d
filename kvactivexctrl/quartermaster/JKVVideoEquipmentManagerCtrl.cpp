// JKVVideoEquipmentManagerCtrl.cpp - the members of the video equipment manager control, each one controller
// operation.
#include "kvactivexctrl/quartermaster/JKVVideoEquipmentManagerCtrl.h"

#include "common/RPCControlTeardown.h"

namespace {

// The answer of the text operation `read` (which stores the controller's copy of the text): the
// text for a result of 0 or more, else an empty text. The controller's copy is freed.
template <class Read>
HRESULT answerText(Read read, BSTR* out) {
  // Starts as null so that an operation that fails before storing a text leaves nothing to convert
  // and makes the delete[] below harmless.
  char* text = nullptr;
  const int32_t result = read(text);
  *out = RPCControlMembers::bstrFromUtf8(result >= 0 ? text : nullptr);
  // Runs for negative results too, since an operation may have stored a text before failing. It
  // has to come after the conversion, which reads the buffer, and it requires the controller to
  // allocate with new[].
  delete[] text;
  return S_OK;
}

}  // namespace

// The controller receives this object as its JRPCNotifyWithContext base. The cast names that base
// explicitly, and the pointer ties the controller's life to that of the control.
JKVVideoEquipmentManagerCtrl::JKVVideoEquipmentManagerCtrl()
    : controller(std::make_unique<VideoEquipmentController>(static_cast<JRPCNotifyWithContext*>(this))) {}

JKVVideoEquipmentManagerCtrl::~JKVVideoEquipmentManagerCtrl() {
  // Destroys the controller while the control's members and bases still exist, because the
  // controller was given a pointer to one of those bases. Leaving this to the unique_ptr's own
  // destruction would also bypass runRetrievingMessages.
  runRetrievingMessages([this] { controller.reset(); });
}

HRESULT JKVVideoEquipmentManagerCtrl::GetVideoPortsStats(BSTR* pBstrVideoPortsStats) {
  // The lambda may capture by reference because answerText calls it before returning. The other
  // text members rely on the same pattern.
  return answerText([&](char*& text) { return controller->readVideoPortsStats(text); }, pBstrVideoPortsStats);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetAudioPortsStats(BSTR* pBstrAudioPortsStats) {
  return answerText([&](char*& text) { return controller->readAudioPortsStats(text); }, pBstrAudioPortsStats);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetDiskInfos(BSTR* pBstrDiskInfos) {
  return answerText([&](char*& text) { return controller->getDiskInfos(text); }, pBstrDiskInfos);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetSmartStatus(LONG lIndex, BSTR* pBstrSmartStatus) {
  // The index goes to the controller unchanged; if the controller answers it with a negative
  // result, the caller gets an empty text.
  return answerText([&](char*& text) { return controller->getSmartStatus(lIndex, text); }, pBstrSmartStatus);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetNetworkAdapterInfos(BSTR* pBstrNetworkAdapterInfos) {
  return answerText([&](char*& text) { return controller->getNetworkAdapterInfos(text); }, pBstrNetworkAdapterInfos);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetNetworkAdapterStats(LONG lIndex, BSTR* pBstrNetworkAdapterStats) {
  return answerText([&](char*& text) { return controller->getNetworkAdapterStats(lIndex, text); },
                    pBstrNetworkAdapterStats);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetSystemHealthStats(BSTR* pBstrSystemHealthStats) {
  return answerText([&](char*& text) { return controller->readSystemHealthStats(text); }, pBstrSystemHealthStats);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetSystemInfos(BSTR* pBstrSystemInfos) {
  return answerText([&](char*& text) { return controller->getSystemInfos(text); }, pBstrSystemInfos);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetVideoCircuits(BSTR* pBstrVideoCircuits) {
  return answerText([&](char*& text) { return controller->getVideoCircuits(text); }, pBstrVideoCircuits);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetAlarms(BSTR* pBstrAlarms) {
  return answerText([&](char*& text) { return controller->readAlarms(text); }, pBstrAlarms);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetAlarmThresholds(BSTR* pBstrAlarmThresholds) {
  return answerText([&](char*& text) { return controller->readAlarmThresholds(text); }, pBstrAlarmThresholds);
}

// The converted name is a temporary that lives until the end of the full statement, so its c_str()
// stays valid during the call but not after it.
HRESULT JKVVideoEquipmentManagerCtrl::SetAlarmThresholds(BSTR BstrAlarmName, double dMinVal, double dMaxVal,
                                                         LONG* plErrorCode) {
  *plErrorCode =
      controller->setAlarmThresholds(RPCControlMembers::utf8FromBstr(BstrAlarmName).c_str(), dMinVal, dMaxVal);
  return S_OK;
}

HRESULT JKVVideoEquipmentManagerCtrl::AcknowledgeAlarm(BSTR BstrAlarmName, LONG* plErrorCode) {
  *plErrorCode = controller->acknowledgeAlarm(RPCControlMembers::utf8FromBstr(BstrAlarmName).c_str());
  return S_OK;
}

// The comparison with 0 lets both 1 and VARIANT_TRUE (-1) enable the alarm.
HRESULT JKVVideoEquipmentManagerCtrl::SetAlarmEnabled(BSTR BstrAlarmName, LONG lEnabled, LONG* plErrorCode) {
  *plErrorCode = controller->setAlarmEnabled(RPCControlMembers::utf8FromBstr(BstrAlarmName).c_str(), lEnabled != 0);
  return S_OK;
}

HRESULT JKVVideoEquipmentManagerCtrl::GetUptime(BSTR* pBstrUptime) {
  return answerText([&](char*& text) { return controller->getUptime(text); }, pBstrUptime);
}

HRESULT JKVVideoEquipmentManagerCtrl::SoftReboot(LONG* pbSuccess) {
  // Starts as false so that a call that never sets it counts as no success. The answer is 1 only
  // when the call worked and the unit reported success: result 0 with success false still gives 0.
  bool success = false;
  const int32_t result = controller->softReboot(success);
  *pbSuccess = result >= 0 && success ? 1 : 0;
  return S_OK;
}

HRESULT JKVVideoEquipmentManagerCtrl::ListPlugins(BSTR* pBstrPlugins) {
  return answerText([&](char*& text) { return controller->listPlugins(text); }, pBstrPlugins);
}

HRESULT JKVVideoEquipmentManagerCtrl::GetPluginInfos(BSTR bstrPluginId, BSTR* pBstrPluginInfos) {
  return answerText(
      [&](char*& text) {
        // The id is converted inside the lambda, so the temporary UTF-8 text lasts for the whole
        // controller call.
        return controller->getPluginInfos(RPCControlMembers::utf8FromBstr(bstrPluginId).c_str(), text);
      },
      pBstrPluginInfos);
}

// Only the sign of the result is passed on: 0 or 5 gives 1, while -1 and -2 both give 0, so the
// caller cannot tell a missing link from a failed call.
HRESULT JKVVideoEquipmentManagerCtrl::SelectMonitoredChannel(LONG lEnabled, LONG* pbSuccess) {
  *pbSuccess = controller->selectMonitoredChannel(lEnabled) >= 0 ? 1 : 0;
  return S_OK;
}

HRESULT JKVVideoEquipmentManagerCtrl::GetRaidStatus(LONG lIndex, BSTR* pBstrRaidStatus) {
  return answerText([&](char*& text) { return controller->getRaidStatus(lIndex, text); }, pBstrRaidStatus);
}
