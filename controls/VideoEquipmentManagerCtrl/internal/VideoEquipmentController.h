// VideoEquipmentController.h - the RPC client of a video equipment unit's service.
//
// Reads the unit's health and statistics as parameter texts, sets and acknowledges alarms,
// enables them, switches the monitored channel and restarts the unit softly; each operation is
// one call with the result frame of RPCCallingController.h. Built on host "localhost", port
// 31337, time-out 2500 ms, blocking off; nothing connects before `connect`.
//
// Thread safety: operations run on the caller's thread and are serialised by the controller's
// lock; link events reach the owner on the link-event queue thread (JRPCController.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "controls/VideoEquipmentManagerCtrl/internal/VideoEquipmentCtrlInterface.h"
#include "kvapi/kvutils/jrpc/RPCCallingController.h"

class JParams;

class VideoEquipmentController : public RPCCallingController, public VideoEquipmentCtrlInterface {
 public:
  // The longest wait of getNetworkAdapterInfos' answer that the time-out can shorten.
  static constexpr int32_t kAdapterInfosTimeOut = 10000;

  // `owner` (not owned, may be null) receives the link events.
  explicit VideoEquipmentController(JRPCNotifyWithContext* owner);

  // The service's error codes and their texts.
  static const std::map<int32_t, std::string>& errorTexts();

  int32_t readVideoPortsStats(char*& out) override;
  int32_t readAudioPortsStats(char*& out) override;
  int32_t getDiskInfos(char*& out) override;
  int32_t getRaidStatus(int32_t index, char*& out) override;
  int32_t getSmartStatus(int32_t index, char*& out) override;
  int32_t getNetworkAdapterInfos(char*& out) override;
  int32_t getNetworkAdapterStats(int32_t index, char*& out) override;
  int32_t readSystemHealthStats(char*& out) override;
  int32_t getSystemInfos(char*& out) override;
  int32_t getVideoCircuits(char*& out) override;
  int32_t readAlarms(char*& out) override;
  int32_t readAlarmThresholds(char*& out) override;
  // The alarm's values are sent as <alarm>_LowLimit, then <alarm>_HighLimit.
  int32_t setAlarmThresholds(const char* alarm, double min, double max) override;
  int32_t acknowledgeAlarm(const char* alarm) override;
  int32_t setAlarmEnabled(const char* alarm, bool enabled) override;
  int32_t getUptime(char*& out) override;
  // 0 with `success` set from the answer (false when it has none).
  int32_t softReboot(bool& success) override;
  int32_t listPlugins(char*& out) override;
  int32_t getPluginInfos(const char* pluginId, char*& out) override;
  // 0 when the answer's "success" is non-zero; else -2 with the answer's "error" logged.
  int32_t selectMonitoredChannel(int32_t channel);

 private:
  // A text operation whose request is `parameters`; `logName` names it in the failure line.
  int32_t readText(const char* function, const char* logName, const char* parameters, int32_t timeOut, char*& out);
  int32_t readText(const char* function, char*& out);
  // "index=<index>" into `buffer` (255 characters).
  static void indexParameter(char* buffer, int32_t index);
  // Logs at level Debug `format` with the parameter text, the host and the port.
  void logCalling(const char* format, const char* parameters);
  // Logs every remote error of `answer` as "<function>: JRPC Remote Error:<text>" and returns
  // the code of the last one, 0 when there is none.
  int32_t lastRemoteError(const char* function, JParams& answer);
};
