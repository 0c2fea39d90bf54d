// LocalInterfaces.h - the computer's IPv4 interfaces as the system lists them.
//
// Thread safety: reentrant; each call queries the system afresh.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winsock/winsock2.h"

// One interface address, as the system's interface-list record gives it.
struct InterfaceEntry {
  uint32_t index;  // 1-based position in the system's list
  uint32_t flags;  // IFF_UP, IFF_BROADCAST, IFF_LOOPBACK, IFF_POINTTOPOINT, IFF_MULTICAST
  sockaddr_gen address;
  sockaddr_gen broadcast;
  sockaddr_gen netmask;
};

// Append one entry per interface address (at most 20), in the system's order, and return the
// count. Raise JSysError "WSASocket(AF_INET, SOCK_DGRAM, 0, 0, 0, 0)" when the query socket
// cannot be opened and "WSAIoctl()" when the query fails (more than 20 addresses among them).
int getInterfaceList(std::vector<InterfaceEntry>& out);
int getInterfaceCount();
