// NetworkAdapterInfos.h - a site unit's network adapters and their counters, as RPC parameters.
//
// NetworkAdapterStats keeps one member for the received-cells and frame-error counters and one
// for the sent-cells and collision counters: both key names of a pair carry the same value
// (ATM adapters use the first, Ethernet adapters the second); when read, the Ethernet name wins.
// The "...String" keys are written only. All members optional when read.
//
// Thread safety: as a plain value.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCObject.h"

class NetworkAdapterInfos : public JRPCObject {
 public:
  NetworkAdapterInfos() : JRPCObject("NetworkAdapterInfos") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  int32_t networkAdapterType = 0;  // networkAdapterTypeName
  char networkAdapterName[128] = "";
  char macAddress[32] = "";
  char ipAddress[16] = "";
  char subnetMask[16] = "";
  char networkGateway[16] = "";
  char atmAddress[64] = "";
};

class NetworkAdapterStats : public JRPCObject {
 public:
  NetworkAdapterStats() : JRPCObject("NetworkAdapterStats") {}
  void serialise(JRPCSerialisation& s) const override;
  void deserialise(JRPCDeserialisation& d, bool nested) override;

  bool networkAdapterConnected = false;
  int64_t linkSpeed = 0;
  int64_t rxOk = 0;
  int64_t txOk = 0;
  int64_t rxErrors = 0;
  int64_t txErrors = 0;
  int64_t rxCellsOrFrameErrors = 0;  // "ATMAdapterRXCellsOk" / "EthernetAdapterRXFrameErrors"
  int64_t txCellsOrCollisions = 0;   // "ATMAdapterTXCellsOk" / "EthernetAdapterTXCollisions"
  int64_t rxCellsDropped = 0;
  int32_t ethernetAdapterDuplex = 0;  // duplexName
};
