// JDatagramSocket.h - the datagram branch of the socket family: datagrams to and from addresses.
//
// Thread safety: as JSocket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JSocket.h"

class JDatagramSocket : public JSocket {
 public:
  JDatagramSocket(uint32_t* traceMask, const char* traceName) : JSocket(traceMask, traceName) {}

  // Waits under the read time-out, then receives one datagram; when `from` is not null it
  // receives a new address (owned by the caller) of the source. Returns the byte count. Raises
  // JTimeoutError or JSysError "revfrom".
  int32_t recvFrom(void* buffer, int32_t length, int flags, JSockAddr** from);
  // Sends one datagram to `to` without waiting, whatever the write time-out; returns the byte
  // count. Raises JSysError "sendto".
  int32_t sendTo(const void* buffer, int32_t length, int flags, const JSockAddr& to);
  // Makes `peer` the default peer, handing the QoS block (if any) to the system; returns 0.
  // Raises JSysError "WSAConnect".
  virtual int32_t connectWithQoS(const JSockAddr& peer);
};
