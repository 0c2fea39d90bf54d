// JUDPSocket.h - a UDP socket: media datagrams, syslog messages.
//
// Created with 65535-byte send and receive buffers.
//
// Thread safety: as JSocket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JDatagramSocket.h"

class JUDPSocket : public JDatagramSocket {
 public:
  // create.
  JUDPSocket(uint32_t* traceMask, const char* traceName);
  // create, then bind(port). No trace mask, the default trace name.
  explicit JUDPSocket(int port);
  // create, bind to the first free port of firstPort..lastPort (each try is reported on the
  // standard output as "Trying port %d ... " and "OK" or "FAILED (%d)"), then connect(peer).
  // With firstPort or lastPort 0 nothing is bound and the connect picks a port. Raises
  // JSysError "socket" with the last bind error when no port of the range is free.
  JUDPSocket(const JSockAddr& peer, int firstPort, int lastPort);

  using JSocket::bind;
  // socket(AF_INET, SOCK_DGRAM, 0) into the handle and the 65535-byte buffers. Raises
  // JSysError "socket" or "setsockopt".
  void create();
  // Binds to 0.0.0.0:port (0: a port of the system's choice). Raises JSysError "bind".
  void bind(int port);
  // Sets the default peer of sends and the only source of receives. Raises JSysError "connect".
  void connect(const JSockAddr& peer);
  // The bound local port, host order. Raises JSysError "getsockname".
  uint16_t getLocalPort() const;
  // IP_TOS (4-byte value). Raises JSysError "setsockopt".
  void setTypeOfService(int value);
};
