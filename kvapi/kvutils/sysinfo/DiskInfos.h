// DiskInfos.h - a site unit's volumes, physical disks and SMART attributes, as RPC parameters.
//
// The "...String" keys are written only, from the name tables (SiteCodeNames.h). All members
// optional when read; texts longer than a member's width are cut to width - 1 characters.
//
// Thread safety: as a plain value.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jrpc/JRPCObject.h"

class LogicalDiskInfos : public JRPCObject {
 public:
  LogicalDiskInfos() : JRPCObject("LogicalDiskInfos") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  char logicalDiskPath[64] = "";
  char deviceName[256] = "";
  char volumeName[32] = "";
  char serialNumber[32] = "";
  int32_t logicalDiskType = 0;  // logicalDiskTypeName
  char fileSystem[32] = "";
  int64_t totalSpace = 0;
  int64_t freeSpace = 0;
  int32_t diskNumber = 0;
  int32_t partitionNumber = 0;
};

class PhysicalDiskInfos : public JRPCObject {
 public:
  PhysicalDiskInfos() : JRPCObject("PhysicalDiskInfos") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  char physicalDiskModelName[64] = "";
  char physicalDiskInterfaceType[32] = "";
  int32_t numberOfPartitions = 0;
  int64_t diskSize = 0;
  int32_t physicalDiskStatus = 0;  // physicalDiskStatusName
  char physicalDiskUID[64] = "";
};

class SmartPair : public JRPCObject {
 public:
  SmartPair() : JRPCObject("SmartPair") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  int32_t smartPairID = 0;
  std::string smartPairName = "Unknown";
  int32_t smartPairType = 0;  // smartAttributeTypeName
  int32_t smartPairValue = 0;
  int32_t smartPairThreshold = 0;
};
