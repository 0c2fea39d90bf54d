// JKVRemoteMonitoringCtrl.cpp - the members of the remote monitoring control, each one controller operation.
#include "kvactivexctrl/outpost/JKVRemoteMonitoringCtrl.h"

#include "common/RPCControlTeardown.h"

namespace {

// Exposes a site's monitoring unit as COM calls, each forwarded to the one controller this object
// owns. Reads go through answerText, which runs the controller call, picks the text to show and
// frees the controller's buffer. Setters convert their BSTR arguments to UTF-8, turn flags into
// bool and store the controller's number in the out parameter. Failure therefore reaches the host
// through that text or number and not through the HRESULT.
constexpr char kSerialLinkDown[] = "Serial link down";

// The answer of the text operation `read` (which stores the controller's copy of the text): the
// text for a result of 0 or more; for a negative result an empty text when the result is -1 and
// `emptyWithoutLink` holds, else "Serial link down". The controller's copy is freed.
template <class Read>
HRESULT answerText(Read read, BSTR* out, bool emptyWithoutLink = true) {
  // Starts as null so that the delete[] below is valid when `read` fails without storing a text.
  char* text = nullptr;
  const int32_t result = read(text);
  const char* answer = text;
  // A result of -1 gives "" by default but the link text when the flag is false; -2 gives the link
  // text whatever the flag. With 0 or more, `answer` stays an alias of `text`.
  if (result < 0) answer = result == -1 && emptyWithoutLink ? "" : kSerialLinkDown;
  *out = RPCControlMembers::bstrFromUtf8(answer);
  // Must follow the conversion to BSTR, because `answer` may point into this buffer.
  delete[] text;
  return S_OK;
}

std::string utf8(BSTR text) { return RPCControlMembers::utf8FromBstr(text); }

}  // namespace

// The notification base is already constructed when this initializer runs, so the controller can
// be given a pointer to it.
JKVRemoteMonitoringCtrl::JKVRemoteMonitoringCtrl()
    : controller(std::make_unique<RemoteMonitoringController>(static_cast<JRPCNotifyWithContext*>(this))) {}

JKVRemoteMonitoringCtrl::~JKVRemoteMonitoringCtrl() {
  // Resetting here keeps the teardown inside runRetrievingMessages and lets it happen while this
  // object and its notification base are still whole. The member's own destructor would run too
  // late for both.
  runRetrievingMessages([this] { controller.reset(); });
}

// The lambda finishes before answerText returns, so capturing by reference is enough; the text it
// stores becomes the helper's to free.
HRESULT JKVRemoteMonitoringCtrl::GetModuleInfos(BSTR* bstrModuleInfos) {
  return answerText([&](char*& text) { return controller->readModuleInfos(text); }, bstrModuleInfos);
}

// The UTF-8 string is a temporary that lives to the end of the statement, so the controller's
// pointer is good only during the call.
HRESULT JKVRemoteMonitoringCtrl::AcknowledgeSoftAlarm(BSTR BstrAlarmName, LONG* plErrorCode) {
  *plErrorCode = controller->acknowledgeSoftAlarm(utf8(BstrAlarmName).c_str());
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::GetSoftAlarmThresholds(BSTR* pBstrAlarmThresholds) {
  return answerText([&](char*& text) { return controller->readAlarmThresholds(text); }, pBstrAlarmThresholds);
}

HRESULT JKVRemoteMonitoringCtrl::GetSoftAlarms(BSTR* pBstrAlarms) {
  return answerText([&](char*& text) { return controller->readSoftAlarms(text); }, pBstrAlarms);
}

HRESULT JKVRemoteMonitoringCtrl::GetStats(BSTR* pBstrStats) {
  return answerText([&](char*& text) { return controller->readStats(text); }, pBstrStats);
}

// Works in two stages: the raw reply lands in `answer`, then one parameter is extracted into
// `text`, which answerText frees.
HRESULT JKVRemoteMonitoringCtrl::GetSystemID(BSTR* pBstrSystemID) {
  return answerText(
      [&](char*& text) {
        char* answer = nullptr;
        const int32_t result = controller->readSystemId(answer);
        // A failed extraction resets `text` to null but keeps the result of 0 or more, so a
        // missing parameter isn't reported as a link failure.
        if (result >= 0 && JRPCController::readStringParam("szSystemId", answer ? answer : "", text) != 0)
          text = nullptr;
        delete[] answer;
        return result;
      },
      pBstrSystemID);
}

HRESULT JKVRemoteMonitoringCtrl::GetTime(BSTR* pBstrTime) {
  return answerText([&](char*& text) { return controller->readTime(text); }, pBstrTime);
}

// Any nonzero value enables the alarm, so both 1 and the automation true value -1 work.
HRESULT JKVRemoteMonitoringCtrl::SetSoftAlarmEnabled(BSTR BstrAlarmName, LONG lEnabled, LONG* plErrorCode) {
  *plErrorCode = controller->setSoftAlarmEnabled(utf8(BstrAlarmName).c_str(), lEnabled != 0);
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::SetBoardID(LONG lBoardID, LONG* plErrorCode) {
  *plErrorCode = controller->setBoardId(lBoardID);
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::SetSoftAlarmThresholds(BSTR BstrAlarmName, double dMinVal, double dMaxVal,
                                                        LONG* plErrorCode) {
  *plErrorCode = controller->setSoftAlarmThresholds(utf8(BstrAlarmName).c_str(), dMinVal, dMaxVal);
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::SetSystemID(BSTR bstrSystemID, LONG* plErrorCode) {
  *plErrorCode = controller->setSystemId(utf8(bstrSystemID).c_str());
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::SetTime(LONG lYear, LONG lMonth, LONG lDay, LONG lHour, LONG lMinute,
                                         LONG* plErrorCode) {
  *plErrorCode = controller->setTime(lYear, lMonth, lDay, lHour, lMinute);
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::Reboot(LONG* plErrorCode) {
  *plErrorCode = controller->reboot();
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::setAlarmThresholds(BSTR name, double min, double max, LONG* result) {
  *result = controller->setAlarmThresholds(utf8(name).c_str(), min, max);
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::setAlarmSettings(SHORT minorRelay, SHORT majorRelay, SHORT criticalRelay,
                                                  SHORT alarmSound, LONG* result) {
  *result = controller->setAlarmSettings(minorRelay != 0, majorRelay != 0, criticalRelay != 0, alarmSound != 0);
  return S_OK;
}

HRESULT JKVRemoteMonitoringCtrl::setAlarmLevels(BSTR name, BSTR level, LONG* result) {
  *result = controller->setAlarmLevels(utf8(name).c_str(), utf8(level).c_str());
  return S_OK;
}

// Passing false means a blank answer here can only come from a result of 0 or more.
HRESULT JKVRemoteMonitoringCtrl::getAlarmSettings(BSTR* settings) {
  return answerText([&](char*& text) { return controller->readAlarmSettings(text); }, settings, false);
}

HRESULT JKVRemoteMonitoringCtrl::getAlarms(BSTR* alarms) {
  return answerText([&](char*& text) { return controller->readAlarms(text); }, alarms);
}
