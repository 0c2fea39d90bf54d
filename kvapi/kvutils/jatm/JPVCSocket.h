// JPVCSocket.h - an ATM socket on a permanent virtual circuit.
//
// Usable once associatePVC has joined it to its circuit; the two sockets associated with the
// same (device, VPI, VCI) exchange frames.
//
// Thread safety: as JSocket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jatm/JATMSocket.h"

class JPVCSocket : public JATMSocket {
 public:
  // No trace mask, the default trace name; socket(AF_ATM, SOCK_RAW, ATMPROTO_AAL5). Raises
  // JSysError "socket".
  JPVCSocket();

  bool isMulticast() const override { return false; }

  // SIO_ASSOCIATE_PVC with the circuit (device, VPI, VCI) and a copy of the socket's QoS block
  // (a zeroed one when none was set). Raises JSysError "WSAIoctl(SIO_ASSOCIATE_PVC)".
  void associatePVC(uint32_t vpi, uint32_t vci, uint32_t deviceNumber);
};
