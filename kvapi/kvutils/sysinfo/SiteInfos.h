// SiteInfos.h - the bundle of a site unit's description: system, adapters, volumes and disks.
//
// Written as four nested objects under "SystemInfos", "NetworkAdapterInfos", "LogicalDiskInfos"
// and "PhysicalDiskInfos", in that order; the last three are lists. Each is read as an optional
// member: an error inside one is logged and the others are still read.
//
// Thread safety: as a plain value.
#pragma once

#include "kvapi/kvutils/sysinfo/DiskInfos.h"
#include "kvapi/kvutils/sysinfo/NetworkAdapterInfos.h"
#include "kvapi/kvutils/sysinfo/SiteRecordList.h"
#include "kvapi/kvutils/sysinfo/SystemInfos.h"

class SiteInfos : public JRPCObject {
 public:
  SiteInfos() : JRPCObject("SiteInfos") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  SystemInfos systemInfos;
  SiteRecordList<NetworkAdapterInfos> networkAdapterInfos;
  SiteRecordList<LogicalDiskInfos> logicalDiskInfos;
  SiteRecordList<PhysicalDiskInfos> physicalDiskInfos;
};
