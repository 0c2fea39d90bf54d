// addresses_test.cpp - dotted text both ways, byte order, the host name.
#include <cstring>
#include <string>

#include "tests/platform/winsock/WinsockTest.h"

namespace {

// Converts addresses between dotted text and network order in both directions, then checks byte
// swapping and the host name's buffer limit.
TEST(DottedText, ParsesAndFormatsInNetworkOrder) {
  const struct {
    const char* text;
    ULONG address;  // host order
  } cases[] = {{"127.0.0.1", 0x7F000001}, {"10.1.2.3", 0x0A010203}, {"0.0.0.0", 0}, {"239.255.42.99", 0xEFFF2A63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ULONG parsed = inet_addr(c.text);
    EXPECT_EQ(htonl(c.address), parsed);
    EXPECT_STREQ(c.text, inet_ntoa(in_addr{parsed}));
  }
  // The broadcast address is valid text, but its value equals INADDR_NONE, so it cannot be told
  // from a failure.
  for (const char* notDotted : {"255.255.255.255", "host.example", "1.2.3.256", ""}) {
    SCOPED_TRACE(notDotted);
    EXPECT_EQ(INADDR_NONE, inet_addr(notDotted));
  }
  // These values hold on a little-endian host.
  EXPECT_EQ(0x3412, htons(0x1234));
  EXPECT_EQ(0x78563412u, htonl(0x12345678));
}

using HostName = WinsockTest;

TEST_F(HostName, FitsOrFailsWithFault) {
  char name[256] = {};
  ASSERT_EQ(0, gethostname(name, static_cast<int>(sizeof name))) << WSAGetLastError();
  const std::string host = name;
  EXPECT_FALSE(host.empty());
  // Exactly one byte short: the name fits but its terminator does not.
  EXPECT_EQ(SOCKET_ERROR, gethostname(name, static_cast<int>(host.size())));
  EXPECT_EQ(WSAEFAULT, WSAGetLastError()) << "no room for the NUL";
}

}  // namespace
