// JTCPSocket.cpp - TCP sockets that close abortively.
#include "kvapi/kvutils/jsocket/JTCPSocket.h"

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JSocket_internal.h"

// Builds TCP sockets in stages: the other constructors delegate to this one for the handle, then
// connect, or bind and listen. Since this one has completed by then, an error in a later stage
// still runs the destructor.
JTCPSocket::JTCPSocket(uint32_t* traceMask, const char* traceName) : JStreamSocket(traceMask, traceName) { create(); }

JTCPSocket::JTCPSocket(const JSockAddr& address, uint32_t* traceMask, const char* traceName)
    : JTCPSocket(traceMask, traceName) {
  connect(address);
}

JTCPSocket::JTCPSocket(int port, uint32_t* traceMask, const char* traceName) : JTCPSocket(traceMask, traceName) {
  bind(port);
  listen(SOMAXCONN);
}

void JTCPSocket::create() {
  const SOCKET created = socket(AF_INET, SOCK_STREAM, 0);
  if (created == INVALID_SOCKET) throw KV_SOCKET_ERROR("socket");
  // Stored before the option is set, because setOption works on the object's handle.
  setHandle(created);
  KV_SOCKET_LOG(kLevelTraceNetwork, "Created TCP Socket '%d'", static_cast<int>(created));
  const linger abortOnClose{1, 0};
  setOption(SOL_SOCKET, SO_LINGER, &abortOnClose, sizeof abortOnClose);
}

void JTCPSocket::bind(int port) {
  // Port 0 lets the system choose; getLocalPort then tells which. The cast keeps only the low 16
  // bits.
  JSocket::bind(JInetAddr(0, static_cast<uint16_t>(port)));
  KV_SOCKET_LOG(kLevelTraceNetwork, "Bound TCP Socket '%d' to port '%d'", static_cast<int>(getHandle()), port);
}

uint16_t JTCPSocket::getLocalPort() const { return localPortOf(*this); }
