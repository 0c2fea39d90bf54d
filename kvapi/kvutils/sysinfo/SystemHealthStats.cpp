// SystemHealthStats.cpp - the key names of the health record.
#include "kvapi/kvutils/sysinfo/SystemHealthStats.h"

#include <string>

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

namespace {

// Carries voltages, temperatures and fan speeds to and from an RPC object, under fixed keys plus
// one numbered key for each fan. Both directions build the numbered names through fanKey, so they
// cannot drift apart; numbering starts at 0 with "FanSpeed_0".
std::string fanKey(int index) { return "FanSpeed_" + std::to_string(index); }

}  // namespace

void SystemHealthStats::serialise(JRPCSerialisation& s) const {
  s.writeDouble("VoltageCore", voltageCore);
  s.writeDouble("Voltage2_5", voltage2_5);
  s.writeDouble("Voltage3_3", voltage3_3);
  s.writeDouble("Voltage5", voltage5);
  s.writeDouble("Voltage12", voltage12);
  s.writeDouble("VoltageM5", voltageM5);
  s.writeDouble("VoltageM12", voltageM12);
  s.writeInt32("CPUFanSpeed", cpuFanSpeed);
  s.writeInt32("Temperature", temperature);
  s.writeInt32("CPUTemperature", cpuTemperature);
  // No fan count is written, so a reader has to know kFanCount; the last key carries the number
  // kFanCount - 1.
  for (int i = 0; i < kFanCount; ++i) s.writeInt32(fanKey(i), fanSpeed[i]);
}

void SystemHealthStats::deserialise(JRPCDeserialisation& d, bool) {
  d.readDouble("VoltageCore", voltageCore, false);
  d.readDouble("Voltage2_5", voltage2_5, false);
  d.readDouble("Voltage3_3", voltage3_3, false);
  d.readDouble("Voltage5", voltage5, false);
  d.readDouble("Voltage12", voltage12, false);
  d.readDouble("VoltageM5", voltageM5, false);
  d.readDouble("VoltageM12", voltageM12, false);
  d.readInt32("CPUFanSpeed", cpuFanSpeed, false);
  d.readInt32("Temperature", temperature, false);
  d.readInt32("CPUTemperature", cpuTemperature, false);
  // Each fan is optional by itself: a missing index leaves that entry as it was and the loop goes
  // on to the next.
  for (int i = 0; i < kFanCount; ++i) d.readInt32(fanKey(i), fanSpeed[i], false);
}
