// DiskInfos.cpp - the key names of the disk records.
#include "kvapi/kvutils/sysinfo/DiskInfos.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/sysinfo/SiteCodeNames.h"

// Turns the disk records into named RPC values and back. Each serialise is paired with a
// deserialise that reads the same keys into the same members, so a key renamed on one side must be
// renamed on the other. The exceptions are LogicalDiskTypeString and PhysicalDiskStatusString,
// which are derived from a numeric code while writing and are not read back.
void LogicalDiskInfos::serialise(JRPCSerialisation& s) const {
  s.writeString("LogicalDiskPath", logicalDiskPath);
  s.writeString("DeviceName", deviceName);
  s.writeString("VolumeName", volumeName);
  s.writeString("SerialNumber", serialNumber);
  s.writeInt32("LogicalDiskType", logicalDiskType);
  writeCodeName(s, "LogicalDiskTypeString", logicalDiskTypeName, logicalDiskType);
  s.writeString("FileSystem", fileSystem);
  s.writeInt64("TotalSpace", totalSpace);
  s.writeInt64("FreeSpace", freeSpace);
  s.writeInt32("DiskNumber", diskNumber);
  s.writeInt32("PartitionNumber", partitionNumber);
}

// The widths come from sizeof on char arrays, so a member turned into a pointer would pass the
// pointer's size instead. The 32 bytes of volumeName, for instance, hold at most 31 characters and
// the terminator. The unnamed flag has no influence here.
void LogicalDiskInfos::deserialise(JRPCDeserialisation& d, bool) {
  d.readString("LogicalDiskPath", logicalDiskPath, sizeof logicalDiskPath, false);
  d.readString("DeviceName", deviceName, sizeof deviceName, false);
  d.readString("VolumeName", volumeName, sizeof volumeName, false);
  d.readString("SerialNumber", serialNumber, sizeof serialNumber, false);
  d.readInt32("LogicalDiskType", logicalDiskType, false);
  d.readString("FileSystem", fileSystem, sizeof fileSystem, false);
  d.readInt64("TotalSpace", totalSpace, false);
  d.readInt64("FreeSpace", freeSpace, false);
  d.readInt32("DiskNumber", diskNumber, false);
  d.readInt32("PartitionNumber", partitionNumber, false);
}

void PhysicalDiskInfos::serialise(JRPCSerialisation& s) const {
  s.writeString("PhysicalDiskModelName", physicalDiskModelName);
  s.writeString("PhysicalDiskInterfaceType", physicalDiskInterfaceType);
  s.writeInt32("NumberOfPartitions", numberOfPartitions);
  s.writeInt64("DiskSize", diskSize);
  s.writeInt32("PhysicalDiskStatus", physicalDiskStatus);
  // The reader takes the status from the number alone, so a change in the name table does not
  // alter what is read back.
  writeCodeName(s, "PhysicalDiskStatusString", physicalDiskStatusName, physicalDiskStatus);
  s.writeString("PhysicalDiskUID", physicalDiskUID);
}

void PhysicalDiskInfos::deserialise(JRPCDeserialisation& d, bool) {
  d.readString("PhysicalDiskModelName", physicalDiskModelName, sizeof physicalDiskModelName, false);
  d.readString("PhysicalDiskInterfaceType", physicalDiskInterfaceType, sizeof physicalDiskInterfaceType, false);
  d.readInt32("NumberOfPartitions", numberOfPartitions, false);
  d.readInt64("DiskSize", diskSize, false);
  d.readInt32("PhysicalDiskStatus", physicalDiskStatus, false);
  d.readString("PhysicalDiskUID", physicalDiskUID, sizeof physicalDiskUID, false);
}

// smartPairName is a std::string, so unlike the texts of the disk records it goes through the
// StdString calls and has no width to be cut to.
void SmartPair::serialise(JRPCSerialisation& s) const {
  s.writeInt32("SmartPairID", smartPairID);
  s.writeStdString("SmartPairName", smartPairName);
  s.writeInt32("SmartPairType", smartPairType);
  s.writeInt32("SmartPairValue", smartPairValue);
  s.writeInt32("SmartPairThreshold", smartPairThreshold);
}

void SmartPair::deserialise(JRPCDeserialisation& d, bool) {
  d.readInt32("SmartPairID", smartPairID, false);
  d.readStdString("SmartPairName", smartPairName, false);
  d.readInt32("SmartPairType", smartPairType, false);
  d.readInt32("SmartPairValue", smartPairValue, false);
  d.readInt32("SmartPairThreshold", smartPairThreshold, false);
}
