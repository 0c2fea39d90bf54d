// RemoteMonitoringController.cpp - the calls to the remote monitoring service.
#include "controls/remotemonitoringctrl/internal/RemoteMonitoringController.h"

#include <memory>
#include <string>

#include "kvapi/kvutils/jrpc/AlarmLimitParams.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace {

// Gives the remote monitoring unit's operations as single calls through callServer. Reads share
// readText, which sends an empty request, and writes share set, which sends a chain of named
// values and discards the answer. The setters therefore only build their chain, from its last
// value to its first, and pass the head on. reboot stands apart because its result depends on the
// answer's text, which is compared with the constant below.
constexpr const char* kCannotRebootText = "This TPX type cannot reboot by remote control";

std::string text(const char* value) { return value ? value : ""; }

}  // namespace

RemoteMonitoringController::RemoteMonitoringController(JRPCNotifyWithContext* owner)
    : RPCCallingController(owner, 31337, "localhost", 2500, false) {}

int32_t RemoteMonitoringController::readText(const char* function, char*& out) {
  return callServer(function, [&](JRPCClient& client) {
    char* answer = nullptr;
    client.callStringForText(function, "", answer, getTimeOut());
    // Reached only when the call did not throw, so `out` keeps its old value on failure.
    out = answer;
    return 0;
  });
}

int32_t RemoteMonitoringController::set(const char* function, const JVariant& parameters) {
  return callServer(function, [&](JRPCClient& client) {
    // Frees the answer without looking at it: a setter's 0 says that the call completed, not that
    // the service accepted the values. `parameters` and the values linked behind it must live
    // until this returns, which holds for the callers' locals and temporaries.
    delete client.callVariants(function, &parameters, getTimeOut());
    return 0;
  });
}

int32_t RemoteMonitoringController::readModuleInfos(char*& out) { return readText("readModuleInfos", out); }
int32_t RemoteMonitoringController::readTime(char*& out) { return readText("readTime", out); }
int32_t RemoteMonitoringController::readSystemId(char*& out) { return readText("readSystemId", out); }
int32_t RemoteMonitoringController::readAlarmSettings(char*& out) { return readText("readAlarmSettings", out); }
int32_t RemoteMonitoringController::readAlarms(char*& out) { return readText("readAlarms", out); }
int32_t RemoteMonitoringController::readStats(char*& out) { return readText("readStats", out); }
int32_t RemoteMonitoringController::readSoftAlarms(char*& out) { return readText("readSoftAlarms", out); }
int32_t RemoteMonitoringController::readAlarmThresholds(char*& out) { return readText("readAlarmThresholds", out); }

int32_t RemoteMonitoringController::setTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
  // Each value points to the one built before it, so the last built is the head and is sent first.
  // For 14:30 on day 17 of month 5 the order is iMinute=30, iHour=14, iDay=17, iMonth=5, then
  // iYear. The linked values must stay in scope until set returns.
  JVariant iYear = JVariant::fromInt32("iYear", year);
  JVariant iMonth = JVariant::fromInt32("iMonth", month, &iYear);
  JVariant iDay = JVariant::fromInt32("iDay", day, &iMonth);
  JVariant iHour = JVariant::fromInt32("iHour", hour, &iDay);
  const JVariant iMinute = JVariant::fromInt32("iMinute", minute, &iHour);
  return set("setTime", iMinute);
}

int32_t RemoteMonitoringController::setSystemId(const char* systemId) {
  return set("setSystemId", JVariant::fromString("szSystemId", text(systemId)));
}

int32_t RemoteMonitoringController::setBoardId(int32_t boardId) {
  return set("setBoardId", JVariant::fromInt32("szBoardId", boardId));
}

int32_t RemoteMonitoringController::setAlarmSettings(bool minorRelay, bool majorRelay, bool criticalRelay, bool sound) {
  // Built in reverse like the chain in setTime, so the service receives minor, major, critical and
  // then sound.
  JVariant soundEnabled = JVariant::fromBool("bAlarmSoundEnabled", sound);
  JVariant critical = JVariant::fromBool("bCriticalRelayEnabled", criticalRelay, &soundEnabled);
  JVariant major = JVariant::fromBool("bMajorRelayEnabled", majorRelay, &critical);
  const JVariant minor = JVariant::fromBool("bMinorRelayEnabled", minorRelay, &major);
  return set("setAlarmSettings", minor);
}

int32_t RemoteMonitoringController::setAlarmLevels(const char* alarm, const char* level) {
  // The alarm's name serves as the value's name and the level as its text, so alarm "Fan" with
  // level "Major" is sent as Fan=Major.
  return set("setAlarmLevels", JVariant::fromString(text(alarm), text(level)));
}

int32_t RemoteMonitoringController::setAlarmThresholds(const char* alarm, double min, double max) {
  // Must outlive the call: `low` is only the head, and the high limit is reached through it.
  const AlarmLimitParams limits(text(alarm), min, max);
  return set("setAlarmThresholds", limits.low);
}

int32_t RemoteMonitoringController::setSoftAlarmEnabled(const char* alarm, bool enabled) {
  return set("setSoftAlarmEnabled", JVariant::fromBool(text(alarm), enabled));
}

int32_t RemoteMonitoringController::setSoftAlarmThresholds(const char* alarm, double min, double max) {
  const AlarmLimitParams limits(text(alarm), min, max);
  return set("setSoftAlarmThresholds", limits.low);
}

int32_t RemoteMonitoringController::acknowledgeSoftAlarm(const char* alarm) {
  return set("acknowledgeSoftAlarm", JVariant::fromBool(text(alarm), true));
}

int32_t RemoteMonitoringController::reboot() {
  return callServer("reboot", [&](JRPCClient& client) {
    // Called directly and not through set, since the answer has to be read.
    const std::unique_ptr<JParams> answer(client.callString("reboot", "", getTimeOut()));
    std::string error;
    if (!answer->getStdString("Error", error, false)) return 0;
    // The whole text must match exactly, including case; any difference in the service's wording
    // gives kRebootError (-4) instead of kCannotReboot (-3).
    return error == kCannotRebootText ? kCannotReboot : kRebootError;
  });
}
