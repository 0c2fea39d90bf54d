// JStreamSocket.cpp - listening and accepting with keep-alive.
#include "kvapi/kvutils/jsocket/JStreamSocket.h"

#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

// Makes a socket handle listen and hands out its connections as new plain sockets. accept waits
// for a connection, takes it, logs the peer and applies this listener's keep-alive fields to it;
// only then do the peer's address and the connection pass to the caller.
constexpr int kPeerAddressSize = 16;
constexpr int kPeerTextSize = 255;

}  // namespace

void JStreamSocket::listen(int backlog) {
  const int socketId = static_cast<int>(getHandle());
  if (::listen(getHandle(), backlog) == SOCKET_ERROR)
    KV_SOCKET_LOG(kLevelError, "Could not listen on socket '%d' with backlog '%d'", socketId, backlog);
  else
    KV_SOCKET_LOG(kLevelTraceNetwork, "Listening on socket '%d' with backlog '%d'", socketId, backlog);
}

JSocket* JStreamSocket::accept(JSockAddr** peer) {
  // The time-out is enforced here, since the system's accept call takes none.
  waitReadable(getAcceptTimeout());
  uint8_t address[kPeerAddressSize] = {};
  // Goes in as the room in `address` and comes back as the bytes used.
  int addressLength = sizeof address;
  const SOCKET accepted = ::accept(getHandle(), reinterpret_cast<sockaddr*>(address), &addressLength);
  if (accepted == INVALID_SOCKET) {
    // Made before the log line, which takes its text from it.
    JSysError* error = KV_SOCKET_ERROR("accept");
    KV_SOCKET_LOG(kLevelError, "Could not accept connection: %s", ErrorText(*error).text);
    throw error;
  }
  JSocket* connection = new JSocket(accepted, getTraceMask(), getName().c_str());
  const JSockAddr peerAddress(address, static_cast<uint32_t>(addressLength));
  char peerText[kPeerTextSize];
  peerAddress.print(peerText, sizeof peerText);
  const int connectionId = static_cast<int>(accepted);
  KV_SOCKET_LOG(kLevelTraceNetwork, "Accepted connection on TCP socket '%d' from '%s'", connectionId, peerText);

  // Zero or less leaves the new connection's keep-alive setting untouched.
  if (keepAliveOn > 0) {
    tcp_keepalive values{static_cast<u_long>(keepAliveOn), static_cast<u_long>(keepAliveTime),
                         static_cast<u_long>(keepAliveInterval)};
    DWORD returned = 0;
    if (WSAIoctl(accepted, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) ==
        SOCKET_ERROR)
      KV_SOCKET_LOG(kLevelError, "Couldn't set keepalive value on client socket '%d'!", connectionId);
    else
      KV_SOCKET_LOG(kLevelTraceNetwork, "Keepalive on client socket '%d' set to time=%d, interval=%d", connectionId,
                    keepAliveTime, keepAliveInterval);
  }
  // Written last, so `*peer` is unchanged when accept raises.
  if (peer) *peer = new JSockAddr(peerAddress);
  return connection;
}
