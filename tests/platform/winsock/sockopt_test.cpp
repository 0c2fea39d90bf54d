// sockopt_test.cpp - socket options in the Windows numbering reach the system and come back.
#include "tests/platform/winsock/WinsockTest.h"

namespace {

using Options = WinsockTest;

int32_t getInt(SOCKET s, int level, int name, int* error = nullptr) {
  // A call that fails without writing leaves -1, which callers see as the returned value.
  int32_t value = -1;
  int length = sizeof value;
  const int rc = getsockopt(s, level, name, reinterpret_cast<char*>(&value), &length);
  // The error is saved before the expectation below runs, so nothing in between can replace it.
  if (error) *error = rc == 0 ? 0 : WSAGetLastError();
  // A successful read must report the full four bytes; after a failure the length is not looked
  // at.
  EXPECT_TRUE(rc != 0 || length == static_cast<int>(sizeof value));
  return value;
}

int setInt(SOCKET s, int level, int name, int32_t value) {
  return setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_F(Options, EveryTranslatedOptionIsSetAndReadBack) {
  const SOCKET stream = open(SOCK_STREAM);
  const SOCKET datagram = open(SOCK_DGRAM);
  const struct {
    const char* option;
    // Picks which of the two shared sockets the row uses, as TCP_NODELAY needs a stream and
    // SO_BROADCAST a datagram socket.
    int type;
    int level;
    int name;
    int32_t value;
    bool roundedUp;  // the system keeps at least the value (buffer sizes)
  } cases[] = {
      {"SO_REUSEADDR", SOCK_STREAM, SOL_SOCKET, SO_REUSEADDR, 1, false},
      {"SO_KEEPALIVE", SOCK_STREAM, SOL_SOCKET, SO_KEEPALIVE, 1, false},
      {"SO_BROADCAST", SOCK_DGRAM, SOL_SOCKET, SO_BROADCAST, 1, false},
      {"SO_SNDBUF", SOCK_DGRAM, SOL_SOCKET, SO_SNDBUF, 65535, true},
      {"SO_RCVBUF", SOCK_DGRAM, SOL_SOCKET, SO_RCVBUF, 131072, true},
      {"IP_TOS", SOCK_DGRAM, IPPROTO_IP, IP_TOS, 0x10, false},
      {"IP_MULTICAST_IF", SOCK_DGRAM, IPPROTO_IP, IP_MULTICAST_IF, static_cast<int32_t>(htonl(INADDR_LOOPBACK)), false},
      {"IP_MULTICAST_TTL", SOCK_DGRAM, IPPROTO_IP, IP_MULTICAST_TTL, 32, false},
      {"IP_MULTICAST_LOOP", SOCK_DGRAM, IPPROTO_IP, IP_MULTICAST_LOOP, 0, false},
      {"TCP_NODELAY", SOCK_STREAM, IPPROTO_TCP, TCP_NODELAY, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const SOCKET s = c.type == SOCK_STREAM ? stream : datagram;
    const int32_t before = getInt(s, c.level, c.name);
    // Without a differing start value, an option that was silently ignored would still read back
    // as expected. This is why IP_MULTICAST_LOOP is tested with 0 and the switches with 1. A
    // failure here ends the whole test, not just the row.
    ASSERT_NE(before, c.value) << "the test value must differ from the default";
    ASSERT_EQ(0, setInt(s, c.level, c.name, c.value)) << WSAGetLastError();
    const int32_t after = getInt(s, c.level, c.name);
    // A system may enlarge a buffer: asking for 65535 and reading 131070 passes, while reading
    // 65534 fails.
    if (c.roundedUp)
      EXPECT_GE(after, c.value);
    else
      EXPECT_EQ(c.value, after);
  }
}

TEST_F(Options, ReadOnlyOptionsAnswerInWindowsTerms) {
  const SOCKET stream = open(SOCK_STREAM);
  const SOCKET datagram = open(SOCK_DGRAM);
  EXPECT_EQ(SOCK_STREAM, getInt(stream, SOL_SOCKET, SO_TYPE));
  EXPECT_EQ(SOCK_DGRAM, getInt(datagram, SOL_SOCKET, SO_TYPE));
  // Nothing has gone wrong on a fresh stream, so no error is pending.
  EXPECT_EQ(0, getInt(stream, SOL_SOCKET, SO_ERROR));
  // The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
  EXPECT_EQ(65507, getInt(datagram, SOL_SOCKET, SO_MAX_MSG_SIZE));
  int error = 0;
  // Only the error matters here; the returned value is ignored.
  getInt(stream, SOL_SOCKET, SO_MAX_MSG_SIZE, &error);
  EXPECT_EQ(WSAENOPROTOOPT, error) << "a stream has no message size";
  // Tried on the datagram socket, where reading works, so the refusal comes from writing and not
  // from the socket type.
  EXPECT_EQ(SOCKET_ERROR, setInt(datagram, SOL_SOCKET, SO_MAX_MSG_SIZE, 1));
}

TEST_F(Options, LingerTravelsAsTwoShorts) {
  const SOCKET s = open(SOCK_STREAM);
  for (const linger wanted : {linger{1, 0}, linger{1, 7}, linger{0, 0}}) {
    SCOPED_TRACE(wanted.l_linger);
    ASSERT_EQ(0, setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&wanted), sizeof wanted));
    // Neither 9 occurs among the wanted values, so a structure the call left untouched cannot pass
    // for an answer.
    linger got{9, 9};
    int length = sizeof got;
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&got), &length));
    EXPECT_EQ(static_cast<int>(sizeof(linger)), length);
    EXPECT_EQ(wanted.l_onoff, got.l_onoff);
    // With lingering off the time has no meaning, so only the switch is compared.
    if (wanted.l_onoff) {
      EXPECT_EQ(wanted.l_linger, got.l_linger);
    }
  }
}

TEST_F(Options, MembershipIsAddedAndDropped) {
  const SOCKET s = open(SOCK_DGRAM);
  // The group comes first, then the interface, both in network byte order: inet_addr already
  // yields it, and INADDR_LOOPBACK needs htonl.
  const ip_mreq membership{{inet_addr("239.255.7.7")}, {htonl(INADDR_LOOPBACK)}};
  const char* value = reinterpret_cast<const char*>(&membership);
  ASSERT_EQ(0, setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, value, sizeof membership)) << WSAGetLastError();
  EXPECT_EQ(0, setsockopt(s, IPPROTO_IP, IP_DROP_MEMBERSHIP, value, sizeof membership)) << WSAGetLastError();
  // Dropping again proves that the first drop took effect, since leaving a group that is not
  // joined has its own error.
  EXPECT_EQ(SOCKET_ERROR, setsockopt(s, IPPROTO_IP, IP_DROP_MEMBERSHIP, value, sizeof membership));
  EXPECT_EQ(WSAEADDRNOTAVAIL, WSAGetLastError()) << "the group is no longer joined";
}

TEST_F(Options, UnknownOptionsAndShortValuesFail) {
  const SOCKET s = open(SOCK_STREAM);
  const struct {
    const char* what;
    int level;
    int name;
    // Serves both the set and the get. No row exceeds 4, so the calls stay within the four-byte
    // `value`.
    int length;
    int error;
  } cases[] = {
      {"Linux SOL_SOCKET/SO_REUSEADDR numbers", 1, 2, 4, WSAENOPROTOOPT},
      {"unknown socket-level option", SOL_SOCKET, 0x1234, 4, WSAENOPROTOOPT},
      {"unknown IP option", IPPROTO_IP, 2, 4, WSAENOPROTOOPT},
      {"unknown TCP option", IPPROTO_TCP, 2, 4, WSAENOPROTOOPT},
      {"unknown level", 0x77, TCP_NODELAY, 4, WSAENOPROTOOPT},
      {"value too short", SOL_SOCKET, SO_KEEPALIVE, 2, WSAEFAULT},
      {"linger too short", SOL_SOCKET, SO_LINGER, 3, WSAEFAULT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t value = 1;
    EXPECT_EQ(SOCKET_ERROR, setsockopt(s, c.level, c.name, reinterpret_cast<const char*>(&value), c.length));
    EXPECT_EQ(c.error, WSAGetLastError());
    // Fresh for each row, because getsockopt may write a new length into it.
    int length = c.length;
    EXPECT_EQ(SOCKET_ERROR, getsockopt(s, c.level, c.name, reinterpret_cast<char*>(&value), &length));
    EXPECT_EQ(c.error, WSAGetLastError());
  }
}

}  // namespace
