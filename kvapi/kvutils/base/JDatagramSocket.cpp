// JDatagramSocket.cpp - datagrams to and from addresses.
#include "kvapi/kvutils/base/JDatagramSocket.h"

#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

// Exchanges datagrams with explicit addresses and sets a default peer. Of the three methods only
// recvFrom first waits for the socket, under the read time-out; each turns SOCKET_ERROR into a
// thrown error.
constexpr int kSourceAddressSize = 16;

}  // namespace

int32_t JDatagramSocket::recvFrom(void* buffer, int32_t length, int flags, JSockAddr** from) {
  waitReadable(getReadTimeout());
  uint8_t source[kSourceAddressSize] = {};
  // Goes in as the room available and comes back as the length of the address stored.
  int sourceLength = sizeof source;
  const int received = recvfrom(getHandle(), static_cast<char*>(buffer), length, flags,
                                reinterpret_cast<sockaddr*>(source), &sourceLength);
  if (received == SOCKET_ERROR) throw KV_SOCKET_ERROR("revfrom");
  // Created only after a successful receive, so on an error `*from` is unchanged and there is
  // nothing to free. An empty datagram returns 0 and still delivers its source.
  if (from) *from = new JSockAddr(source, static_cast<uint32_t>(sourceLength));
  return received;
}

int32_t JDatagramSocket::sendTo(const void* buffer, int32_t length, int flags, const JSockAddr& to) {
  const int sent =
      sendto(getHandle(), static_cast<const char*>(buffer), length, flags, systemAddress(to), systemLength(to));
  if (sent == SOCKET_ERROR) throw KV_SOCKET_ERROR("sendto");
  return sent;
}

int32_t JDatagramSocket::connectWithQoS(const JSockAddr& peer) {
  if (WSAConnect(getHandle(), systemAddress(peer), systemLength(peer), nullptr, nullptr, getQoS(), nullptr) ==
      SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSAConnect");
  return 0;
}
