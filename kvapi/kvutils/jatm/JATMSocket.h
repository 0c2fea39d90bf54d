// JATMSocket.h - the ATM branch of the socket family: AAL5 circuits with ATM traffic parameters.
//
// An ATM socket carries whole AAL5 frames (one read returns one frame). Its QoS block's
// provider-specific buffer holds the ATM information elements (AtmQosElements.h) that the
// circuit set-up hands to the system: the connect of JSocket and JSVCMulticastSocket::addLeaf
// pass the block, JPVCSocket::associatePVC copies it.
//
// Thread safety: as JSocket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jsocket/JStreamSocket.h"

class JATMSocket : public JStreamSocket {
 public:
  // No handle yet; the subclass creates it.
  JATMSocket(uint32_t* traceMask, const char* traceName) : JStreamSocket(traceMask, traceName) {}

  // True for a point-to-multipoint socket.
  virtual bool isMulticast() const = 0;

  // The circuit's VPI, VCI and device number; each pointer may be null. Raises JSysError
  // "WSAIoctl" (no circuit).
  void getConnectionId(uint32_t* vpi, uint32_t* vci, uint32_t* deviceNumber);

  // Derives the ATM traffic parameters from the FLOWSPECs and calls setATMQoS; issues
  // no SIO_SET_QOS. A multicast socket does so only when the sending service type is 2
  // (controlled load): receive category 0 with SCR, PCR and MBS 0. Any other socket does so
  // when either service type is 2: receive category 4 with the receiving token rate, peak
  // bandwidth and bucket size in cells. The transmit side is category 4 with the sending values
  // in cells; each MTU is its direction's maximum SDU size. Nothing happens without a QoS block.
  void applyQoS() override;
  // Resets both FLOWSPECs (every field -1, service type 1, best effort) and replaces
  // the provider-specific buffer with a new 115-byte element block for these values (-1 = not
  // given). Logs the values at DEBUG.
  void setATMQoS(int32_t txCategory, int32_t txSCR, int32_t txPCR, int32_t txMBS, int32_t txMTU, int32_t rxCategory,
                 int32_t rxSCR, int32_t rxPCR, int32_t rxMBS, int32_t rxMTU);
};
