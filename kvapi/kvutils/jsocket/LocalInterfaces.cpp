// LocalInterfaces.cpp - the interface list query.
#include "kvapi/kvutils/jsocket/LocalInterfaces.h"

#include "kvapi/kvutils/base/JSocket_internal.h"

namespace {

// Lists the IPv4 interfaces by one system query on a temporary datagram socket, shared by both
// public functions, with a fixed array on the stack for the records.
constexpr int kMaxInterfaces = 20;

// Queries the list into `records` and returns the number of records.
int queryInterfaces(INTERFACE_INFO (&records)[kMaxInterfaces]) {
  const ProbeSocket probe("WSASocket(AF_INET, SOCK_DGRAM, 0, 0, 0, 0)");
  DWORD returned = 0;
  if (WSAIoctl(probe.handle, SIO_GET_INTERFACE_LIST, nullptr, 0, records, sizeof records, &returned, nullptr,
               nullptr) == SOCKET_ERROR)
    throw KV_SOCKET_ERROR("WSAIoctl()");
  // The system reports bytes, not records, hence the division.
  return static_cast<int>(returned / sizeof(INTERFACE_INFO));
}

}  // namespace

int getInterfaceList(std::vector<InterfaceEntry>& out) {
  INTERFACE_INFO records[kMaxInterfaces];
  const int count = queryInterfaces(records);
  // Runs only after the query succeeded, so an error leaves `out` unchanged; entries already in it
  // are kept and not counted.
  for (int i = 0; i < count; ++i)
    out.push_back({static_cast<uint32_t>(i + 1), records[i].iiFlags, records[i].iiAddress,
                   records[i].iiBroadcastAddress, records[i].iiNetmask});
  return count;
}

int getInterfaceCount() {
  INTERFACE_INFO records[kMaxInterfaces];
  return queryInterfaces(records);
}
