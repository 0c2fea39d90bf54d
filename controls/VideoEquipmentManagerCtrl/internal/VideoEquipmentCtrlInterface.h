// VideoEquipmentCtrlInterface.h - what the video equipment manager control asks of its controller.
//
// Every operation is one call to the video equipment service and returns 0 on success, -1 when
// the link is not up (nothing sent) and -2 when the call failed. Text operations hand out a new
// UTF-8 copy of the answer's parameter text (freed with delete[]) on success and leave `out`
// untouched otherwise; the two alarm operations that read remote errors return the code of the
// last one the service listed.
//
// Thread safety: as the implementation (VideoEquipmentController.h).
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"

class VideoEquipmentCtrlInterface : public virtual JRPCControllerInterface {
 public:
  virtual int32_t readVideoPortsStats(char*& out) = 0;
  virtual int32_t readAudioPortsStats(char*& out) = 0;
  virtual int32_t getDiskInfos(char*& out) = 0;
  virtual int32_t getRaidStatus(int32_t index, char*& out) = 0;
  virtual int32_t getSmartStatus(int32_t index, char*& out) = 0;
  virtual int32_t getNetworkAdapterInfos(char*& out) = 0;
  virtual int32_t getNetworkAdapterStats(int32_t index, char*& out) = 0;
  virtual int32_t readSystemHealthStats(char*& out) = 0;
  virtual int32_t getSystemInfos(char*& out) = 0;
  virtual int32_t getVideoCircuits(char*& out) = 0;
  virtual int32_t readAlarms(char*& out) = 0;
  virtual int32_t readAlarmThresholds(char*& out) = 0;
  virtual int32_t setAlarmThresholds(const char* alarm, double min, double max) = 0;
  virtual int32_t acknowledgeAlarm(const char* alarm) = 0;
  virtual int32_t setAlarmEnabled(const char* alarm, bool enabled) = 0;
  virtual int32_t getUptime(char*& out) = 0;
  virtual int32_t softReboot(bool& success) = 0;
  virtual int32_t listPlugins(char*& out) = 0;
  virtual int32_t getPluginInfos(const char* pluginId, char*& out) = 0;
};
