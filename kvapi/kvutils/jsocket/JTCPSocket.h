// JTCPSocket.h - a TCP socket: the RPC links, the listening services.
//
// Closing a TCP socket aborts its connection at once (linger on, 0 seconds): the peer sees a
// reset, and data still in flight are dropped. TCP_NODELAY is left to the caller.
//
// Thread safety: as JSocket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jsocket/JStreamSocket.h"

class JTCPSocket : public JStreamSocket {
 public:
  // create.
  JTCPSocket(uint32_t* traceMask, const char* traceName);
  // create, then JSocket::connect(address) under the connect time-out (no limit here).
  JTCPSocket(const JSockAddr& address, uint32_t* traceMask, const char* traceName);
  // create, bind(port), then listen with the largest backlog (SOMAXCONN).
  JTCPSocket(int port, uint32_t* traceMask, const char* traceName);

  using JSocket::bind;
  // socket(AF_INET, SOCK_STREAM, 0) into the handle ("Created TCP Socket '%d'"), then linger 0.
  // Raises JSysError "socket" or "setsockopt".
  void create();
  // Binds to 0.0.0.0:port ("Bound TCP Socket '%d' to port '%d'"). Raises JSysError "bind".
  void bind(int port);
  // The bound local port, host order. Raises JSysError "getsockname".
  uint16_t getLocalPort() const;
};
