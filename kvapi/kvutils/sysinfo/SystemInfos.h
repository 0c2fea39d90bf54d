// SystemInfos.h - a site unit's model, identity and hardware modules, as RPC parameters.
//
// Members travel under their key names in declaration order ("NumberOfModules" is kept apart
// from the list's own "size"). Reading takes every member as optional: a missing key leaves the
// member as it was; a list without "size" keeps its records (the error is logged). Texts longer
// than a member's width are cut to width - 1 characters.
//
// Thread safety: as a plain value.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCObject.h"
#include "kvapi/kvutils/sysinfo/SiteRecordList.h"

class SystemInfos : public JRPCObject {
 public:
  // One hardware module; "TypeString" and "SubTypeString" are written only.
  class Module : public JRPCObject {
   public:
    Module() : JRPCObject("SystemInfos::Module") {}
    void serialise(JRPCSerialisation& s) const override;
    void deserialise(JRPCDeserialisation& d, bool nested) override;

    int32_t type = 0;     // module kind (moduleTypeName)
    int32_t subType = 0;  // board or device kind (boardTypeName)
    char description[32] = "";
    char revision[32] = "";
    char partNumber[32] = "";
    char manufacturingDate[32] = "";
    char serialNumber[32] = "";
    char fabDetails[64] = "";
    char testDetails[64] = "";
    int32_t slotNumber = 0;
    int32_t numberOfChannels = 0;
  };

  SystemInfos() : JRPCObject("SystemInfos") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  char modelName[64] = "";
  int32_t numberOfFans = 0;
  bool cpuFan = false;
  int32_t numberOfPowerSupplies = 0;
  int32_t voltageProbeMask = 0;
  double coreVoltageReference = 0;
  bool cpuTempProbe = false;
  bool tempProbe = false;
  char hardwareRevision[32] = "";
  char softwareRevision[32] = "";
  char hostName[64] = "";
  int32_t memorySize = 0;
  char buildTime[32] = "";
  char serialNumber[32] = "";
  char baseMACAddr[18] = "";
  char dateTime[64] = "";
  int32_t numberOfModules = 0;
  SiteRecordList<Module> modules;
};
