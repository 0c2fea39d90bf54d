// JBroadcastSocket.cpp - datagrams to the limited broadcast address.
#include "kvapi/kvutils/jsocket/JBroadcastSocket.h"

#include "kvapi/kvutils/base/JSocket_internal.h"

JBroadcastSocket::JBroadcastSocket() : JDatagramSocket(nullptr, "unnamed") {
  target.setDotted("255.255.255.255", 0);
  open();
}

JBroadcastSocket::JBroadcastSocket(int port) : JBroadcastSocket() {
  JSocket::bind(JInetAddr(0, static_cast<uint16_t>(port)));
}

int32_t JBroadcastSocket::sendToPort(const void* buffer, int32_t length, int port) {
  JInetAddr to(target);
  to.setPort(static_cast<uint16_t>(port));
  return sendTo(buffer, length, 0, to);
}

void JBroadcastSocket::open() {
  // The socket held so far would otherwise stay open, unreachable, until the process ends.
  close();
  const SOCKET created = socket(AF_INET, SOCK_DGRAM, 0);
  if (created == INVALID_SOCKET) throw KV_SOCKET_ERROR("socket");
  setHandle(created);
  const int32_t on = 1;
  if (setsockopt(created, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR)
    throw KV_SOCKET_ERROR("setsockopt(SO_BROADCAST)");
}
