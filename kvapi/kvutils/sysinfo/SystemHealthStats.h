// SystemHealthStats.h - a site unit's voltages, temperatures and fan speeds, as RPC parameters.
//
// The ten fan speeds travel as "FanSpeed_0" to "FanSpeed_9". All members optional when read.
//
// Thread safety: as a plain value.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCObject.h"

class SystemHealthStats : public JRPCObject {
 public:
  static constexpr int kFanCount = 10;

  SystemHealthStats() : JRPCObject("SystemHealthStats") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  double voltageCore = 0;
  double voltage2_5 = 0;
  double voltage3_3 = 0;
  double voltage5 = 0;
  double voltage12 = 0;
  double voltageM5 = 0;   // minus 5 V
  double voltageM12 = 0;  // minus 12 V
  int32_t cpuFanSpeed = 0;
  int32_t temperature = 0;
  int32_t cpuTemperature = 0;
  int32_t fanSpeed[kFanCount] = {};
};
