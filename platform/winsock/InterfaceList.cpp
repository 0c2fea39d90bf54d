// InterfaceList.cpp - ordering the system's interfaces and writing INTERFACE_INFO / SOCKET_ADDRESS_LIST.
#include "platform/winsock/InterfaceList.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/winsock/failure.h"

namespace winsock {
namespace {

// Answers the two interface queries in the same steps: list the system's interfaces, filter and
// sort them, compute the exact size, report it, and write only if the whole answer fits. A failed
// listing or a short buffer sets the last error and leaves the output buffer unwritten. Addresses
// stay in network order throughout, except while being compared.
sockaddr_gen addressSlot(uint32_t address) {
  sockaddr_gen slot{};
  slot.AddressIn.sin_family = AF_INET;
  slot.AddressIn.sin_addr.s_addr = address;
  return slot;
}

u_long windowsFlags(const native::Interface& i) {
  return (i.up ? IFF_UP : 0) | (i.broadcast ? IFF_BROADCAST : 0) | (i.loopback ? IFF_LOOPBACK : 0) |
         (i.pointToPoint ? IFF_POINTTOPOINT : 0) | (i.multicast ? IFF_MULTICAST : 0);
}

// The system's list in the layer's order; false with the last error set when it cannot be read.
bool queryInterfaces(std::vector<native::Interface>* out) {
  std::vector<native::Interface> all;
  const int rc = native::listInterfaces(&all);
  if (rc < 0) {
    failNative(rc);
    return false;
  }
  *out = orderInterfaces(std::move(all));
  return true;
}

// Reports `needed` and whether it fits; sets WSAEFAULT when it does not.
bool fits(DWORD needed, const void* out, DWORD outLength, LPDWORD returned) {
  // Set before the size test, so a caller whose buffer was too small learns what to allocate. A
  // null buffer fails even if nothing is needed.
  if (returned) *returned = needed;
  if (out && outLength >= needed) return true;
  fail(WSAEFAULT);
  return false;
}

}  // namespace

std::vector<native::Interface> orderInterfaces(std::vector<native::Interface> all) {
  std::erase_if(all, [](const native::Interface& i) { return !i.up; });
  std::stable_sort(all.begin(), all.end(), [](const native::Interface& a, const native::Interface& b) {
    return std::forward_as_tuple(a.loopback, a.name, ntohl(a.address)) <
           std::forward_as_tuple(b.loopback, b.name, ntohl(b.address));
  });
  return all;
}

int writeInterfaceList(void* out, DWORD outLength, LPDWORD returned) {
  std::vector<native::Interface> interfaces;
  if (!queryInterfaces(&interfaces)) return SOCKET_ERROR;
  std::vector<INTERFACE_INFO> records;
  for (const native::Interface& i : interfaces)
    records.push_back(
        {windowsFlags(i), addressSlot(i.address), addressSlot(i.broadcastAddress), addressSlot(i.netmask)});
  const DWORD needed = static_cast<DWORD>(records.size() * sizeof(INTERFACE_INFO));
  if (!fits(needed, out, outLength, returned)) return SOCKET_ERROR;
  std::memcpy(out, records.data(), needed);
  return 0;
}

int writeAddressList(void* out, DWORD outLength, LPDWORD returned) {
  std::vector<native::Interface> interfaces;
  if (!queryInterfaces(&interfaces)) return SOCKET_ERROR;
  const size_t count = interfaces.size();
  const size_t entries = offsetof(SOCKET_ADDRESS_LIST, Address);
  // The layout is the count, then the entries, then the socket addresses. With 64-bit pointers and
  // two interfaces, entries start at 8, addresses at 8 + 2 * 16 = 40, and the total is 40 + 2 * 16
  // = 72 bytes.
  const size_t addresses = entries + count * sizeof(SOCKET_ADDRESS);
  const DWORD needed = static_cast<DWORD>(addresses + count * sizeof(sockaddr_in));
  if (!fits(needed, out, outLength, returned)) return SOCKET_ERROR;
  BYTE* base = static_cast<BYTE*>(out);
  const INT addressCount = static_cast<INT>(count);
  // Fields are written with memcpy, so the caller's buffer needs no particular alignment.
  std::memcpy(base, &addressCount, sizeof addressCount);
  for (size_t n = 0; n < count; ++n) {
    BYTE* record = base + addresses + n * sizeof(sockaddr_in);
    const sockaddr_in address = addressSlot(interfaces[n].address).AddressIn;
    std::memcpy(record, &address, sizeof address);
    // The pointer refers into the caller's own buffer, so the entries hold only as long as that
    // buffer stays in place; a byte copy of it would still point to the original.
    const SOCKET_ADDRESS entry{reinterpret_cast<LPSOCKADDR>(record), static_cast<INT>(sizeof address)};
    std::memcpy(base + entries + n * sizeof(SOCKET_ADDRESS), &entry, sizeof entry);
  }
  return 0;
}

}  // namespace winsock
