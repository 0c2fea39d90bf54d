// NetworkAdapterInfos.cpp - the key names of the adapter records.
#include "kvapi/kvutils/sysinfo/NetworkAdapterInfos.h"

#include "kvapi/kvutils/jrpc/JRPCDeserialisation.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"
#include "kvapi/kvutils/sysinfo/SiteCodeNames.h"

// Writes adapter descriptions and adapter counters to an RPC object and reads them back under the
// same key names. Codes go out twice, as a number and as a text, but only the number is read back.
// In the counters, two members each travel under two keys, so the order of the reads decides which
// key counts.
void NetworkAdapterInfos::serialise(JRPCSerialisation& s) const {
  // The text is derived from the code at the moment of writing: type 6 goes out as "ATM" beside
  // the number 6, and a code outside the table as "Unknown".
  writeCodeName(s, "NetworkAdapterTypeString", networkAdapterTypeName, networkAdapterType);
  s.writeInt32("NetworkAdapterType", networkAdapterType);
  s.writeString("NetworkAdapterName", networkAdapterName);
  s.writeString("MacAddress", macAddress);
  s.writeString("IpAddress", ipAddress);
  s.writeString("SubnetMask", subnetMask);
  s.writeString("NetworkGateway", networkGateway);
  s.writeString("ATMAddress", atmAddress);
}

void NetworkAdapterInfos::deserialise(JRPCDeserialisation& d, bool) {
  d.readInt32("NetworkAdapterType", networkAdapterType, false);
  // sizeof gives the capacity of the member only because it is an array; if it became a pointer,
  // this would pass the size of the pointer instead.
  d.readString("NetworkAdapterName", networkAdapterName, sizeof networkAdapterName, false);
  d.readString("MacAddress", macAddress, sizeof macAddress, false);
  d.readString("IpAddress", ipAddress, sizeof ipAddress, false);
  d.readString("SubnetMask", subnetMask, sizeof subnetMask, false);
  d.readString("NetworkGateway", networkGateway, sizeof networkGateway, false);
  d.readString("ATMAddress", atmAddress, sizeof atmAddress, false);
}

void NetworkAdapterStats::serialise(JRPCSerialisation& s) const {
  s.writeBool("NetworkAdapterConnected", networkAdapterConnected);
  s.writeInt64("LinkSpeed", linkSpeed);
  s.writeInt64("NetworkAdapterRXOk", rxOk);
  s.writeInt64("NetworkAdapterTXOk", txOk);
  s.writeInt64("NetworkAdapterRXErrors", rxErrors);
  s.writeInt64("NetworkAdapterTXErrors", txErrors);
  // Both names of a shared counter are written whatever the adapter is, because this record holds
  // no adapter type: a count of 5 appears here and again as "EthernetAdapterRXFrameErrors".
  s.writeInt64("ATMAdapterRXCellsOk", rxCellsOrFrameErrors);
  s.writeInt64("ATMAdapterTXCellsOk", txCellsOrCollisions);
  s.writeInt64("ATMAdapterRXCellsDropped", rxCellsDropped);
  s.writeInt64("EthernetAdapterRXFrameErrors", rxCellsOrFrameErrors);
  s.writeInt64("EthernetAdapterTXCollisions", txCellsOrCollisions);
  s.writeInt32("EthernetAdapterDuplex", ethernetAdapterDuplex);
  // Code 0 has a name in this table, so a record left at its defaults is written as "None", not
  // "Unknown".
  writeCodeName(s, "EthernetAdapterDuplexString", duplexName, ethernetAdapterDuplex);
}

void NetworkAdapterStats::deserialise(JRPCDeserialisation& d, bool) {
  d.readBool("NetworkAdapterConnected", networkAdapterConnected, false);
  d.readInt64("LinkSpeed", linkSpeed, false);
  d.readInt64("NetworkAdapterRXOk", rxOk, false);
  d.readInt64("NetworkAdapterTXOk", txOk, false);
  d.readInt64("NetworkAdapterRXErrors", rxErrors, false);
  d.readInt64("NetworkAdapterTXErrors", txErrors, false);
  d.readInt64("ATMAdapterRXCellsOk", rxCellsOrFrameErrors, false);
  d.readInt64("ATMAdapterTXCellsOk", txCellsOrCollisions, false);
  d.readInt64("ATMAdapterRXCellsDropped", rxCellsDropped, false);
  // Goes into the same member as "ATMAdapterRXCellsOk" above, so it must stay after it: with 7
  // there and 9 here the member ends as 9, and without this key the 7 stays.
  d.readInt64("EthernetAdapterRXFrameErrors", rxCellsOrFrameErrors, false);
  d.readInt64("EthernetAdapterTXCollisions", txCellsOrCollisions, false);
  d.readInt32("EthernetAdapterDuplex", ethernetAdapterDuplex, false);
}
