// JBroadcastSocket.h - a UDP socket that sends to the limited broadcast address 255.255.255.255.
//
// Thread safety: as JSocket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JDatagramSocket.h"
#include "kvapi/kvutils/base/JInetAddr.h"

class JBroadcastSocket : public JDatagramSocket {
 public:
  // open. No trace mask, the default trace name.
  JBroadcastSocket();
  // open, then bind to 0.0.0.0:port. Raises JSysError "bind".
  explicit JBroadcastSocket(int port);

  // Sends one datagram to 255.255.255.255:port; returns the bytes sent. Raises JSysError
  // "sendto".
  virtual int32_t sendToPort(const void* buffer, int32_t length, int port);
  // Opens a new UDP socket with SO_BROADCAST on, closing the one held so far. Raises JSysError
  // "socket" or "setsockopt(SO_BROADCAST)".
  virtual void open();

 private:
  JInetAddr target;
};
