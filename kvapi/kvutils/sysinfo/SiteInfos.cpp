// SiteInfos.cpp - the bundle's four nested objects.
#include "kvapi/kvutils/sysinfo/SiteInfos.h"

// Hands each part of the bundle to the RPC layer as a nested object, so the parts define their own
// keys; the four names here must match those in deserialise, where every part is optional.
void SiteInfos::serialise(JRPCSerialisation& s) const {
  s.writeObject("SystemInfos", systemInfos);
  s.writeObject("NetworkAdapterInfos", networkAdapterInfos);
  s.writeObject("LogicalDiskInfos", logicalDiskInfos);
  s.writeObject("PhysicalDiskInfos", physicalDiskInfos);
}

void SiteInfos::deserialise(JRPCDeserialisation& d, bool) {
  d.readObject("SystemInfos", systemInfos, false);
  d.readObject("NetworkAdapterInfos", networkAdapterInfos, false);
  d.readObject("LogicalDiskInfos", logicalDiskInfos, false);
  d.readObject("PhysicalDiskInfos", physicalDiskInfos, false);
}
