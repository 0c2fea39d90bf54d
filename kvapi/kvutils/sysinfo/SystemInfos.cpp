// SystemInfos.cpp - the key names of the system record and of its modules.
#include "kvapi/kvutils/sysinfo/SystemInfos.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/sysinfo/SiteCodeNames.h"

// Maps a unit's description and its hardware modules to and from keyed RPC parameters. The outer
// record handles its own numbers and texts, then passes the module list on as one nested object
// whose elements use the Module pair. A key's spelling is the only link between a written value
// and the member it is read back into, so both directions must change together. Module also writes
// two names derived from its numeric codes.
void SystemInfos::Module::serialise(JRPCSerialisation& s) const {
  s.writeInt32("Type", type);
  writeCodeName(s, "TypeString", moduleTypeName, type);
  s.writeInt32("SubType", subType);
  writeCodeName(s, "SubTypeString", boardTypeName, subType);
  s.writeString("Description", description);
  s.writeString("Revision", revision);
  s.writeString("PartNumber", partNumber);
  s.writeString("ManufacturingDate", manufacturingDate);
  s.writeString("SerialNumber", serialNumber);
  s.writeString("FabDetails", fabDetails);
  s.writeString("TestDetails", testDetails);
  s.writeInt32("SlotNumber", slotNumber);
  s.writeInt32("NumberOfChannels", numberOfChannels);
}

// The two name strings are not read back: type and subType alone carry the kind, so a differing
// text from the sender has no effect. The nesting flag is ignored, since the keys are the same
// either way.
void SystemInfos::Module::deserialise(JRPCDeserialisation& d, bool) {
  d.readInt32("Type", type, false);
  d.readInt32("SubType", subType, false);
  // sizeof gives the text's width only because the member is an array; if it became a pointer,
  // this would compile and pass the pointer's size.
  d.readString("Description", description, sizeof description, false);
  d.readString("Revision", revision, sizeof revision, false);
  d.readString("PartNumber", partNumber, sizeof partNumber, false);
  d.readString("ManufacturingDate", manufacturingDate, sizeof manufacturingDate, false);
  d.readString("SerialNumber", serialNumber, sizeof serialNumber, false);
  d.readString("FabDetails", fabDetails, sizeof fabDetails, false);
  d.readString("TestDetails", testDetails, sizeof testDetails, false);
  d.readInt32("SlotNumber", slotNumber, false);
  d.readInt32("NumberOfChannels", numberOfChannels, false);
}

void SystemInfos::serialise(JRPCSerialisation& s) const {
  s.writeString("ModelName", modelName);
  s.writeInt32("NumberOfFans", numberOfFans);
  s.writeBool("CPUFan", cpuFan);
  s.writeInt32("NumberOfPowerSupplies", numberOfPowerSupplies);
  s.writeInt32("VoltageProbeMask", voltageProbeMask);
  s.writeDouble("CoreVoltageReference", coreVoltageReference);
  s.writeBool("CPUTempProbe", cpuTempProbe);
  s.writeBool("TempProbe", tempProbe);
  s.writeString("HardwareRevision", hardwareRevision);
  s.writeString("SoftwareRevision", softwareRevision);
  s.writeString("HostName", hostName);
  s.writeInt32("MemorySize", memorySize);
  s.writeString("BuildTime", buildTime);
  s.writeString("SerialNumber", serialNumber);
  s.writeString("BaseMACAddr", baseMACAddr);
  s.writeString("DateTime", dateTime);
  // Written as stored, not counted from modules, so whoever fills the record sets both.
  s.writeInt32("NumberOfModules", numberOfModules);
  s.writeObject("Modules", modules);
}

// Nothing is reset first, so reading into a used record can leave the previous unit's values
// beside the new ones; a fresh object gives zeros and empty texts instead.
void SystemInfos::deserialise(JRPCDeserialisation& d, bool) {
  d.readString("ModelName", modelName, sizeof modelName, false);
  d.readInt32("NumberOfFans", numberOfFans, false);
  d.readBool("CPUFan", cpuFan, false);
  d.readInt32("NumberOfPowerSupplies", numberOfPowerSupplies, false);
  d.readInt32("VoltageProbeMask", voltageProbeMask, false);
  d.readDouble("CoreVoltageReference", coreVoltageReference, false);
  d.readBool("CPUTempProbe", cpuTempProbe, false);
  d.readBool("TempProbe", tempProbe, false);
  d.readString("HardwareRevision", hardwareRevision, sizeof hardwareRevision, false);
  d.readString("SoftwareRevision", softwareRevision, sizeof softwareRevision, false);
  d.readString("HostName", hostName, sizeof hostName, false);
  d.readInt32("MemorySize", memorySize, false);
  d.readString("BuildTime", buildTime, sizeof buildTime, false);
  d.readString("SerialNumber", serialNumber, sizeof serialNumber, false);
  // The 18 bytes hold six two-digit groups with five separators, 17 characters, and the zero byte.
  d.readString("BaseMACAddr", baseMACAddr, sizeof baseMACAddr, false);
  d.readString("DateTime", dateTime, sizeof dateTime, false);
  d.readInt32("NumberOfModules", numberOfModules, false);
  d.readObject("Modules", modules, false);
}
