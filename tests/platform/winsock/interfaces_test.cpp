// interfaces_test.cpp - the interface and address lists: order, records, room.
#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock/InterfaceList.h"
#include "tests/platform/winsock/WinsockTest.h"

namespace {

using winsock::native::Interface;

// Checks the order of the interface list, first on made-up interfaces passed to orderInterfaces
// and then on the machine's own through WSAIoctl. The helper below builds an entry from a name and
// address, deriving two further flags as the opposite of loopback and using a fixed mask. The live
// tests cannot know the machine's addresses, so they check rules instead: repeated queries agree,
// loopback comes last, and the address list matches the interface list.
Interface iface(const char* name, const char* address, bool up = true, bool loopback = false) {
  return {name, up, !loopback, loopback, false, !loopback, inet_addr(address), inet_addr("255.0.0.0"), 0};
}

TEST(InterfaceOrder, IsUpNonLoopbackFirstThenNameThenAddress) {
  const struct {
    const char* what;
    std::vector<Interface> listed;
    std::vector<std::string> expected;  // addresses
  } cases[] = {
      {"loopback last", {iface("lo", "127.0.0.1", true, true), iface("eth0", "10.0.0.2")}, {"10.0.0.2", "127.0.0.1"}},
      {"down interfaces left out", {iface("eth1", "10.1.0.2", false), iface("eth0", "10.0.0.2")}, {"10.0.0.2"}},
      {"by name, whatever the system's order",
       {iface("wlan0", "192.168.1.5"), iface("eth0", "10.0.0.2"), iface("eth0", "10.0.0.1")},
       {"10.0.0.1", "10.0.0.2", "192.168.1.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const Interface& i : winsock::orderInterfaces(c.listed)) got.push_back(inet_ntoa(in_addr{i.address}));
    EXPECT_EQ(c.expected, got);
  }
}

using Interfaces = WinsockTest;

std::vector<INTERFACE_INFO> interfaceList(SOCKET probe) {
  std::vector<INTERFACE_INFO> records(20);
  DWORD returned = 0;
  // The room given is 1520 bytes, which is 20 records of 76 bytes, matching the vector above.
  EXPECT_EQ(0, WSAIoctl(probe, SIO_GET_INTERFACE_LIST, nullptr, 0, records.data(), 1520, &returned, nullptr, nullptr))
      << WSAGetLastError();
  EXPECT_EQ(0u, returned % sizeof(INTERFACE_INFO));
  // Cuts the vector to the records really written, so its size is the number of interfaces.
  records.resize(returned / sizeof(INTERFACE_INFO));
  return records;
}

TEST_F(Interfaces, ListIsStableUpAndLoopbackLast) {
  const SOCKET probe = open(SOCK_DGRAM);
  const std::vector<INTERFACE_INFO> first = interfaceList(probe);
  const std::vector<INTERFACE_INFO> second = interfaceList(probe);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  // Compares raw bytes, so the unused parts of the records must be the same each time too.
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(INTERFACE_INFO)));
  bool loopbackSeen = false;
  for (const INTERFACE_INFO& i : first) {
    EXPECT_TRUE(i.iiFlags & IFF_UP);
    EXPECT_EQ(AF_INET, i.iiAddress.AddressIn.sin_family);
    const bool loopback = i.iiFlags & IFF_LOOPBACK;
    // Fails for an ordinary interface found after a loopback one. The flag is updated only after
    // this check, so several loopback entries in a row are fine.
    EXPECT_TRUE(loopback || !loopbackSeen) << "non-loopback interfaces come first";
    loopbackSeen |= loopback;
  }
  EXPECT_TRUE(loopbackSeen);
}

TEST_F(Interfaces, ListWithoutRoomFails) {
  const SOCKET probe = open(SOCK_DGRAM);
  const size_t count = interfaceList(probe).size();
  std::vector<INTERFACE_INFO> records(count);
  DWORD returned = 0;
  // One byte less than the full list needs; a partial list must not be returned as a success.
  const DWORD room = static_cast<DWORD>(count * sizeof(INTERFACE_INFO) - 1);
  EXPECT_EQ(SOCKET_ERROR,
            WSAIoctl(probe, SIO_GET_INTERFACE_LIST, nullptr, 0, records.data(), room, &returned, nullptr, nullptr));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
}

TEST_F(Interfaces, AddressListPointsIntoTheBufferInTheListsOrder) {
  const SOCKET probe = open(SOCK_DGRAM);
  const std::vector<INTERFACE_INFO> interfaces = interfaceList(probe);
  // Aligned because the start of the buffer is read as a SOCKET_ADDRESS_LIST, which holds
  // pointers.
  alignas(8) BYTE buffer[1024];
  DWORD returned = 0;
  ASSERT_EQ(0, WSAIoctl(probe, SIO_ADDRESS_LIST_QUERY, nullptr, 0, buffer, sizeof buffer, &returned, nullptr, nullptr))
      << WSAGetLastError();
  const auto* list = reinterpret_cast<const SOCKET_ADDRESS_LIST*>(buffer);
  ASSERT_EQ(static_cast<INT>(interfaces.size()), list->iAddressCount);
  for (INT n = 0; n < list->iAddressCount; ++n) {
    SCOPED_TRACE(n);
    const SOCKET_ADDRESS& entry = list->Address[n];
    const BYTE* at = reinterpret_cast<const BYTE*>(entry.lpSockaddr);
    // Each entry points to an address stored in the same buffer, and that address must lie wholly
    // within the bytes reported as written.
    ASSERT_TRUE(at >= buffer && at + entry.iSockaddrLength <= buffer + returned);
    ASSERT_EQ(static_cast<INT>(sizeof(sockaddr_in)), entry.iSockaddrLength);
    sockaddr_in address;
    std::memcpy(&address, at, sizeof address);
    EXPECT_EQ(AF_INET, address.sin_family);
    EXPECT_EQ(interfaces[n].iiAddress.AddressIn.sin_addr.s_addr, address.sin_addr.s_addr);
  }

  // Saved first, because the next call overwrites `returned`. With one byte too few it must fail
  // and still report this full size, so a caller can retry with enough room.
  const DWORD needed = returned;
  EXPECT_EQ(SOCKET_ERROR,
            WSAIoctl(probe, SIO_ADDRESS_LIST_QUERY, nullptr, 0, buffer, needed - 1, &returned, nullptr, nullptr));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError());
  EXPECT_EQ(needed, returned) << "the size needed is reported";
}

}  // namespace
