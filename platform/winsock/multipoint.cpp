// multipoint.cpp - multicast leaves: binding to an interface, WSAJoinLeaf.
#include <cstring>

#include "platform/winsock/atm_internal.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/multipoint_internal.h"
#include "platform/winsock/native.h"
#include "platform/winsock/winsock2.h"

namespace winsock {

// Lets datagram sockets join multicast groups as leaves on a chosen interface. bindLeaf binds to
// the wildcard address and keeps the requested interface in the socket entry; WSAJoinLeaf uses it
// for membership and sending, and reportLeafInterface puts it back into a reported local address.
// To join on a particular interface, bind first. `leafInterface` and `joinedGroup` are accessed
// here under the entry's lock.
bool isMulticastLeaf(const SocketEntry& socket) {
  return socket.type == SOCK_DGRAM && (socket.multipointFlags & WSA_FLAG_MULTIPOINT_D_LEAF);
}

int bindLeaf(const SocketRef& socket, sockaddr_in local) {
  const ULONG interfaceAddress = local.sin_addr.s_addr;
  // On Linux a socket bound to a unicast address does not receive datagrams sent to a group, hence
  // the wildcard.
  local.sin_addr.s_addr = INADDR_ANY;
  const int rc = native::bindSocket(socket.fd(), &local, sizeof local);
  if (rc < 0) return failNative(socket, rc);
  std::lock_guard<std::mutex> hold(socket->lock);
  socket->leafInterface = interfaceAddress;
  return 0;
}

void reportLeafInterface(SocketEntry& socket, sockaddr* name, int namelen) {
  sockaddr_in local;
  if (namelen < static_cast<int>(sizeof local)) return;
  std::memcpy(&local, name, sizeof local);
  std::lock_guard<std::mutex> hold(socket.lock);
  // Only an IPv4 wildcard is replaced; a concrete address is left as it is.
  if (local.sin_family != AF_INET || local.sin_addr.s_addr != INADDR_ANY) return;
  local.sin_addr.s_addr = socket.leafInterface;
  std::memcpy(name, &local, sizeof local);
}

}  // namespace winsock

using namespace winsock;

SOCKET WSAJoinLeaf(SOCKET s, const sockaddr* name, int namelen, LPWSABUF, LPWSABUF, LPQOS sqos, LPQOS, DWORD flags) {
  const SocketRef socket = useSocket(s);
  if (!socket) return INVALID_SOCKET;
  if (socket->atm) return atm::joinLeaf(socket, name, namelen, sqos, flags);
  sockaddr_in group;
  if (!name || namelen < static_cast<int>(sizeof group)) {
    fail(WSAEFAULT);
    return INVALID_SOCKET;
  }
  std::memcpy(&group, name, sizeof group);
  // JL_BOTH sets both roles; a value that sets neither is rejected below.
  const bool receiver = flags == JL_RECEIVER_ONLY || flags == JL_BOTH;
  const bool sender = flags == JL_SENDER_ONLY || flags == JL_BOTH;
  if (!isMulticastLeaf(*socket) || group.sin_family != AF_INET || !(receiver || sender)) {
    fail(WSAEINVAL);
    return INVALID_SOCKET;
  }
  in_addr interfaceAddress;
  {
    std::lock_guard<std::mutex> hold(socket->lock);
    interfaceAddress.s_addr = socket->leafInterface;
  }
  int rc = 0;
  if (receiver) {
    // INADDR_ANY as the interface leaves the choice to the system.
    const ip_mreq membership{group.sin_addr, interfaceAddress};
    rc = native::setOption(socket.fd(), native::Option::AddMembership, &membership, sizeof membership);
  }
  if (rc == 0 && sender && interfaceAddress.s_addr != INADDR_ANY)
    rc = native::setOption(socket.fd(), native::Option::MulticastInterface, &interfaceAddress, sizeof interfaceAddress);
  if (rc < 0) {
    failNative(socket, rc);
    return INVALID_SOCKET;
  }
  if (sqos) socket->storeQos(*sqos);
  // A pure receiver leaves `joinedGroup` as it was.
  if (sender) {
    std::lock_guard<std::mutex> hold(socket->lock);
    socket->joinedGroup = group;
  }
  // The joined socket is `s` itself, whereas the ATM branch returns a new socket for the leaf.
  return s;
}
