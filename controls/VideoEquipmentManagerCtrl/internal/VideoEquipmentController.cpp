// VideoEquipmentController.cpp - the calls to the video equipment service.
#include "controls/VideoEquipmentManagerCtrl/internal/VideoEquipmentController.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/jrpc/AlarmLimitParams.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace {

// Wraps each remote operation in a lambda run by callServer, which supplies the connected client
// and the common result codes. Plain text reads go through the two readText overloads, which
// differ in whether the caller chooses the request text, log name and time-out. The alarm setters
// send named values instead, and two of them pass the answer to lastRemoteError so that the
// service's own code becomes the result. Output arguments are assigned only after the remote call
// has returned, so a failed call leaves them as they were.
constexpr size_t kParameterTextSize = 255;

// Lets callers pass null for a name or an identifier; constructing a std::string from a null
// pointer is undefined.
std::string text(const char* value) { return value ? value : ""; }

}  // namespace

VideoEquipmentController::VideoEquipmentController(JRPCNotifyWithContext* owner)
    : RPCCallingController(owner, 31337, "localhost", 2500, false) {}

const std::map<int32_t, std::string>& VideoEquipmentController::errorTexts() {
  // Built once on first use and kept for the life of the program, so the returned reference stays
  // valid. The map is const: look a code up with find, as at throws for a code that is not listed.
  static const std::map<int32_t, std::string> texts = {
      {0, "Success"},
      {-1, "Unknown error"},
      {-1000, "Alarm identifier unknown"},
      {-1001, "Minimum threshold out of range"},
      {-1002, "Maximum threshold out of range"},
      {-1003, "JVariant extraction failed"},
  };
  return texts;
}

int32_t VideoEquipmentController::readText(const char* function, const char* logName, const char* parameters,
                                           int32_t timeOut, char*& out) {
  return callServer(logName, [&](JRPCClient& client) {
    // Received in a local first, so that an error thrown by the call leaves the caller's `out`
    // untouched.
    char* answer = nullptr;
    client.callStringForText(function, parameters, answer, timeOut);
    out = answer;
    return 0;
  });
}

int32_t VideoEquipmentController::readText(const char* function, char*& out) {
  return readText(function, function, "", getTimeOut(), out);
}

void VideoEquipmentController::indexParameter(char* buffer, int32_t index) {
  // `buffer` must hold at least kParameterTextSize characters, as snprintf is given that bound and
  // not the real size. The longest text, "index=-2147483648", needs 18 with its terminator.
  std::snprintf(buffer, kParameterTextSize, "index=%d", index);
}

int32_t VideoEquipmentController::readVideoPortsStats(char*& out) { return readText("readVideoPortsStats", out); }
int32_t VideoEquipmentController::readAudioPortsStats(char*& out) { return readText("readAudioPortsStats", out); }
int32_t VideoEquipmentController::getDiskInfos(char*& out) { return readText("getDiskInfos", out); }

void VideoEquipmentController::logCalling(const char* format, const char* parameters) {
  std::string line;
  // `format` must take a string, a string and an integer in this order: parameters, host, port.
  formatString(line, format, parameters, getHost().c_str(), getPort());
  log(3, line.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
}

int32_t VideoEquipmentController::getRaidStatus(int32_t index, char*& out) {
  char parameters[kParameterTextSize];
  indexParameter(parameters, index);
  // The remote function and the name used for logging differ here; only the first is part of the
  // protocol.
  return readText("readRAIDStatus", "getRaidStatus", parameters, getTimeOut(), out);
}

int32_t VideoEquipmentController::getSmartStatus(int32_t index, char*& out) {
  char parameters[kParameterTextSize];
  indexParameter(parameters, index);
  // Checked ahead of the log line, so that no call is announced while the link is down. The result
  // is the same -1 that callServer gives in that case.
  if (getLinkState() != kConnected) return -1;
  logCalling("getSmartStatus - Calling getSmartStatus(%s) on server %s:%d\n", parameters);
  return readText("readSmartStatus", "readSmartStatus", parameters, getTimeOut(), out);
}

int32_t VideoEquipmentController::getNetworkAdapterInfos(char*& out) {
  // The time-out can lengthen this wait but not shorten it: 2500 ms becomes 10000, while 15000
  // stays 15000.
  return readText("getNetworkAdapterInfos", "getNetworkAdapterInfos", "", std::max(getTimeOut(), kAdapterInfosTimeOut),
                  out);
}

int32_t VideoEquipmentController::getNetworkAdapterStats(int32_t index, char*& out) {
  char parameters[kParameterTextSize];
  indexParameter(parameters, index);
  // As in getSmartStatus, keeps the "Calling" line out of the log when nothing will be sent.
  if (getLinkState() != kConnected) return -1;
  logCalling("getNetworkAdapterStats - Calling readNetworkAdapterStats(%s) on server %s:%d\n", parameters);
  return readText("readNetworkAdapterStats", "readNetworkAdapterStats", parameters, getTimeOut(), out);
}

int32_t VideoEquipmentController::readSystemHealthStats(char*& out) { return readText("readSystemHealthStats", out); }
int32_t VideoEquipmentController::getSystemInfos(char*& out) { return readText("getSystemInfos", out); }
int32_t VideoEquipmentController::getVideoCircuits(char*& out) { return readText("getVideoCircuits", out); }
int32_t VideoEquipmentController::readAlarms(char*& out) { return readText("readAlarms", out); }
int32_t VideoEquipmentController::readAlarmThresholds(char*& out) { return readText("readAlarmThresholds", out); }
int32_t VideoEquipmentController::getUptime(char*& out) { return readText("getUptime", out); }
int32_t VideoEquipmentController::listPlugins(char*& out) { return readText("listPlugins", out); }

int32_t VideoEquipmentController::lastRemoteError(const char* function, JParams& answer) {
  const JRPCRemoteError errors(&answer);
  int32_t code = 0;
  for (size_t n = 0; n < errors.count(); ++n) {
    const JRPCRemoteErrorDescription* description = errors.getDescription(n);
    std::string line;
    formatString(line, "%s: JRPC Remote Error:%s\n", function, description->toString().c_str());
    log(11, line.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
    // Each error overwrites the code of the one before, so for -1000 followed by -1002 both are
    // logged and -1002 is returned.
    code = description->getId();
  }
  return code;
}

int32_t VideoEquipmentController::setAlarmThresholds(const char* alarm, double min, double max) {
  return callServer("setAlarmThresholds", [&](JRPCClient& client) {
    // Kept as a local for the whole call, because only its first value is passed and the second is
    // reached from there.
    AlarmLimitParams limits(text(alarm), min, max);
    const std::unique_ptr<JParams> answer(client.callVariants("setAlarmThresholds", &limits.low, getTimeOut()));
    return lastRemoteError("setAlarmThresholds", *answer);
  });
}

int32_t VideoEquipmentController::acknowledgeAlarm(const char* alarm) {
  return callServer("acknowledgeAlarm", [&](JRPCClient& client) {
    // The alarm's name is the name of the value, not its content: acknowledging "Fan" sends
    // Fan=true.
    const JVariant acknowledged = JVariant::fromBool(text(alarm), true);
    const std::unique_ptr<JParams> answer(client.callVariants("acknowledgeAlarm", &acknowledged, getTimeOut()));
    return lastRemoteError("acknowledgeAlarm", *answer);
  });
}

int32_t VideoEquipmentController::setAlarmEnabled(const char* alarm, bool enabled) {
  return callServer("setAlarmEnabled", [&](JRPCClient& client) {
    const JVariant state = JVariant::fromBool(text(alarm), enabled);
    // The answer is freed unread, so 0 means that the call went through; remote errors listed in
    // it are not reported, unlike in acknowledgeAlarm.
    delete client.callVariants("setAlarmEnabled", &state, getTimeOut());
    return 0;
  });
}

int32_t VideoEquipmentController::softReboot(bool& success) {
  return callServer("softReboot", [&](JRPCClient& client) {
    const JVariant none = JVariant::fromInt32("void", 0);
    const std::unique_ptr<JParams> answer(client.callVariants("softReboot", &none, getTimeOut()));
    // Stays false when the answer has no "success". The result is 0 even then, so callers must
    // look at `success` as well as at the result.
    bool rebooted = false;
    answer->getBool("success", rebooted, false);
    success = rebooted;
    return 0;
  });
}

int32_t VideoEquipmentController::getPluginInfos(const char* pluginId, char*& out) {
  return callServer("getPluginInfos", [&](JRPCClient& client) {
    const JVariant plugin = JVariant::fromString("PluginId", text(pluginId));
    char* answer = nullptr;
    client.callVariantsForText("getPluginInfos", &plugin, answer, getTimeOut());
    out = answer;
    return 0;
  });
}

int32_t VideoEquipmentController::selectMonitoredChannel(int32_t channel) {
  return callServer("selectMonitoredChannel", [&](JRPCClient& client) {
    const JVariant selected = JVariant::fromInt32("channel", channel);
    const std::unique_ptr<JParams> answer(client.callVariants("selectMonitoredChannel", &selected, getTimeOut()));
    int32_t success = 0;
    if (answer->getInt32("success", success, false) && success != 0) return 0;
    // Kept as the text when the answer gives no "error" of its own. Throwing hands the failure to
    // callServer, which logs it and returns -2; the answer is freed on the way out.
    std::string error = "Unknown error";
    answer->getStdString("error", error, false);
    throw new JTextError(error.c_str(), __FILE__, __LINE__);
  });
}
