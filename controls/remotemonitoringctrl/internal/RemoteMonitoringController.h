// RemoteMonitoringController.h - the RPC client of a site's remote monitoring service.
//
// Reads the hardware monitoring unit's modules, clock, identifiers, alarms, statistics and
// thresholds as parameter texts, sets them, acknowledges soft alarms and reboots the unit; each
// operation is one call with the result frame of RPCCallingController.h. Built on host
// "localhost", port 31337, time-out 2500 ms, blocking off; nothing connects before `connect`.
//
// Thread safety: operations run on the caller's thread and are serialised by the controller's
// lock; link events reach the owner on the link-event queue thread (JRPCController.h).
#pragma once

#include <cstdint>

#include "controls/remotemonitoringctrl/internal/RemoteMonitoringCtrlInterface.h"
#include "kvapi/kvutils/jrpc/RPCCallingController.h"

class JVariant;

class RemoteMonitoringController : public RPCCallingController, public RemoteMonitoringCtrlInterface {
 public:
  // reboot's results beside 0, -1 and -2.
  static constexpr int32_t kCannotReboot = -3;
  static constexpr int32_t kRebootError = -4;

  // `owner` (not owned, may be null) receives the link events.
  explicit RemoteMonitoringController(JRPCNotifyWithContext* owner);

  int32_t readModuleInfos(char*& out) override;
  int32_t readTime(char*& out) override;
  int32_t readSystemId(char*& out) override;
  int32_t readAlarmSettings(char*& out) override;
  int32_t readAlarms(char*& out) override;
  int32_t readStats(char*& out) override;
  int32_t readSoftAlarms(char*& out) override;
  int32_t readAlarmThresholds(char*& out) override;
  // Sent from the minute up to the year.
  int32_t setTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) override;
  int32_t setSystemId(const char* systemId) override;
  // Sent as the integer "szBoardId".
  int32_t setBoardId(int32_t boardId) override;
  int32_t setAlarmSettings(bool minorRelay, bool majorRelay, bool criticalRelay, bool sound) override;
  int32_t setAlarmLevels(const char* alarm, const char* level) override;
  // The alarm's values are sent as <alarm>_LowLimit, then <alarm>_HighLimit.
  int32_t setAlarmThresholds(const char* alarm, double min, double max) override;
  int32_t setSoftAlarmEnabled(const char* alarm, bool enabled) override;
  int32_t setSoftAlarmThresholds(const char* alarm, double min, double max) override;
  int32_t acknowledgeSoftAlarm(const char* alarm) override;
  // 0 when the answer carries no "Error"; kCannotReboot when it says the unit's type cannot be
  // rebooted remotely, kRebootError for any other text.
  int32_t reboot();

 private:
  int32_t readText(const char* function, char*& out);
  // Sends the chain headed by `parameters`; the answer is not read.
  int32_t set(const char* function, const JVariant& parameters);
};
