// Tests of JInetAddr: dotted text and host names, the name service's errors, printing, local
// interfaces.
#include "kvapi/kvutils/base/JInetAddr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jsocket/LocalInterfaces.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SocketTest.h"

namespace {

class JInetAddrTest : public SocketTest {};

TEST_F(JInetAddrTest, SetHostTakesDottedTextOrAsksTheNameService) {
  const struct {
    const char* host;
    uint16_t port;
    const char* text;
  } cases[] = {
      {"10.1.2.3", 80, "10.1.2.3:80"},
      {"localhost", 554, "127.0.0.1:554"},
      {"255.255.255.255", 7, "255.255.255.255:7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    JInetAddr address;
    address.setHost(c.host, c.port);
    EXPECT_EQ(c.text, address.toString());
    EXPECT_EQ(c.port, address.getPort());
    // 16 is the size of an IPv4 sockaddr_in.
    EXPECT_EQ(16u, address.getLength());
  }
}

// Without a started socket layer any question to the name service fails at its beginning.
TEST(JInetAddr, OnlyTheBroadcastTextOfTheDottedFormAsksTheNameService) {
  JInetAddr address;
  address.setHost("10.1.2.3", 1);
  EXPECT_EQ("10.1.2.3:1", address.toString());
  // setDotted() turns text it cannot parse into this same address, so the parsed value alone
  // cannot tell the broadcast text from a host name.
  expectSocketError(raisedBy([&] { address.setHost("255.255.255.255", 1); }), "WSALookupServiceBeginW",
                    WSANOTINITIALISED);
}

TEST_F(JInetAddrTest, AnUnknownHostIsCaughtLoggedAndRaisedAgain) {
  // The pattern puts the category in front of the message, so a line's start tells a THROW from a
  // CATCH.
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  JError* error = raisedBy([] { JInetAddr address("no-such-host.invalid", 80); });
  ASSERT_NE(nullptr, error);
  // The description is copied into a local buffer because it is needed again to find the log lines
  // after the error has been checked.
  char text[1024];
  error->describe(text, sizeof text);
  EXPECT_NE(nullptr, std::strstr(text, getWinsockErrorText(kSocketErrorMark | WSAHOST_NOT_FOUND))) << text;
  expectSocketError(error, "WSALookupServiceNextW", WSAHOST_NOT_FOUND);
  const auto lines = capture->linesContaining(text);
  // The constructor catches the error and raises the same object again. That gives one THROW and
  // one CATCH line; a new error would add a second THROW.
  ASSERT_EQ(2u, lines.size()) << "one THROW line: the same error is raised again";
  EXPECT_EQ(0u, lines[0].line.find("Exception THROW|"));
  EXPECT_EQ(0u, lines[1].line.find("Exception CATCH|"));
}

TEST_F(JInetAddrTest, PrintGivesDottedTextAndPort) {
  const struct {
    const char* dotted;
    uint16_t port;
    int size;
    const char* text;
    int result;
  } cases[] = {
      {"10.1.2.3", 0, 64, "10.1.2.3:0", 10},
      {"192.168.100.200", 65535, 64, "192.168.100.200:65535", 21},
      {"10.1.2.3", 80, 10, "10.1.2.3:", -1},
      {"not an address", 1, 64, "255.255.255.255:1", 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dotted);
    JInetAddr address;
    address.setDotted(c.dotted, c.port);
    char text[64];
    EXPECT_EQ(c.result, address.print(text, c.size));
    EXPECT_STREQ(c.text, text);
  }
  JInetAddr address;
  address.setDotted("172.16.5.9", 1);
  EXPECT_EQ("172.16.5.9", address.getDottedAddress());
  EXPECT_EQ(htonl(0xAC100509u), address.getAddress());
}

TEST_F(JInetAddrTest, PrintResolvedNamesTheHostWhenItHasAName) {
  const struct {
    const char* dotted;
    const char* text;
  } cases[] = {
      {"127.0.0.1", "localhost:8080"}, {"10.1.2.3", "10.1.2.3:8080"},  // no reverse name: the numeric form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dotted);
    JInetAddr address;
    address.setDotted(c.dotted, 8080);
    char text[64];
    address.printResolved(text, sizeof text);
    EXPECT_STREQ(c.text, text);
  }
}

TEST_F(JInetAddrTest, InterfaceNumbersSelectLocalAddresses) {
  // Both 0 and -1 stand for no particular interface and give the any-address.
  for (const int number : {0, -1}) {
    SCOPED_TRACE(number);
    EXPECT_EQ("0.0.0.0:554", JInetAddr(number, 554).toString());
  }
  std::vector<InterfaceEntry> interfaces;
  const int count = getInterfaceList(interfaces);
  ASSERT_EQ(static_cast<size_t>(count), interfaces.size());
  EXPECT_EQ(count, getInterfaceCount());
  for (int i = 0; i < count; ++i) {
    // Interface numbers start at 1, so entry 0 carries index 1 and JInetAddr(1, 0) takes the first
    // entry.
    EXPECT_EQ(static_cast<uint32_t>(i + 1), interfaces[i].index);
    EXPECT_EQ(AF_INET, interfaces[i].address.AddressIn.sin_family);
  }
  // A host may have no interface to list, and number 1 would then be invalid.
  if (count > 0) {
    const JInetAddr first(1, 0);
    EXPECT_EQ(AF_INET, first.getFamily());
  }
  JError* error = raisedBy([] { JInetAddr address(1000, 0); });
  ASSERT_NE(nullptr, error);
  // Only the start of the message is compared, up to the slash.
  EXPECT_EQ(0u, takeText(error).find("invalid interface number : 1000/"));
}

}  // namespace
