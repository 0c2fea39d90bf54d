// RemoteMonitoringCtrlInterface.h - what the remote monitoring control asks of its controller.
//
// Every operation is one call to the remote monitoring service and returns 0 on success, -1
// when the link is not up (nothing sent) and -2 when the call failed. Read operations hand out
// a new UTF-8 copy of the answer's parameter text (freed with delete[]) on success and leave
// `out` untouched otherwise; set operations take any positive answer as success.
//
// Thread safety: as the implementation (RemoteMonitoringController.h).
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"

class RemoteMonitoringCtrlInterface : public virtual JRPCControllerInterface {
 public:
  virtual int32_t readModuleInfos(char*& out) = 0;
  virtual int32_t readTime(char*& out) = 0;
  virtual int32_t readSystemId(char*& out) = 0;
  virtual int32_t readAlarmSettings(char*& out) = 0;
  virtual int32_t readAlarms(char*& out) = 0;
  virtual int32_t readStats(char*& out) = 0;
  virtual int32_t readSoftAlarms(char*& out) = 0;
  virtual int32_t readAlarmThresholds(char*& out) = 0;
  virtual int32_t setTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) = 0;
  virtual int32_t setSystemId(const char* systemId) = 0;
  virtual int32_t setBoardId(int32_t boardId) = 0;
  virtual int32_t setAlarmSettings(bool minorRelay, bool majorRelay, bool criticalRelay, bool sound) = 0;
  virtual int32_t setAlarmLevels(const char* alarm, const char* level) = 0;
  virtual int32_t setAlarmThresholds(const char* alarm, double min, double max) = 0;
  virtual int32_t setSoftAlarmEnabled(const char* alarm, bool enabled) = 0;
  virtual int32_t setSoftAlarmThresholds(const char* alarm, double min, double max) = 0;
  virtual int32_t acknowledgeSoftAlarm(const char* alarm) = 0;
};
