// multipoint_internal.h - what bind and getsockname do differently for a multicast leaf.
//
// Linux delivers multicast datagrams only to sockets bound to the any-address (or the group),
// while the system binds its receivers to a local interface address. A leaf is therefore bound
// to the port on every address and keeps the address as its interface: receivers join the group
// there, senders send from it, and getsockname reports it.
#pragma once

#include "platform/winsock/SocketTable.h"

namespace winsock {

// A datagram socket made with WSA_FLAG_MULTIPOINT_D_LEAF.
bool isMulticastLeaf(const SocketEntry& socket);
// bind() of a leaf to `local`. Returns 0 or SOCKET_ERROR with the last error set.
int bindLeaf(const SocketRef& socket, sockaddr_in local);
// Puts the leaf's interface into a local name the system reported with the any-address.
void reportLeafInterface(SocketEntry& socket, sockaddr* name, int namelen);

}  // namespace winsock
