// udp_test.cpp - datagrams on loopback: sendto/recvfrom, a default peer, IP multicast leaves.
#include <string>

#include "tests/platform/winsock/WinsockTest.h"

namespace {

using Udp = WinsockTest;

const sockaddr* asAddress(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }

SOCKET boundTo(SOCKET s, const sockaddr_in& local) {
  // Port 0 in `local` lets the system choose a free port, which the tests then read with
  // localPort. The socket is returned so that opening and binding fit in one expression.
  EXPECT_EQ(0, bind(s, asAddress(local), sizeof local)) << WSAGetLastError();
  return s;
}

// The next datagram on `s` within `ms`, with its source; empty when none comes.
std::string nextDatagram(SOCKET s, int ms, sockaddr_in* from = nullptr) {
  if (!readableWithin(s, ms)) return {};
  // Test payloads must fit in 64 bytes; a longer datagram makes recvfrom fail and trips the
  // expectation below.
  char buffer[64];
  sockaddr_in source{};
  int length = sizeof source;
  const int n = recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &length);
  EXPECT_GE(n, 0) << WSAGetLastError();
  EXPECT_EQ(static_cast<int>(sizeof source), length);
  if (from) *from = source;
  // An empty datagram, a failure and a time-out all look the same to the caller: an empty string.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST_F(Udp, SendToAndReceiveFromWithTheSource) {
  const SOCKET receiver = boundTo(open(SOCK_DGRAM), loopbackAddress(0));
  const SOCKET sender = boundTo(open(SOCK_DGRAM), loopbackAddress(0));
  const sockaddr_in to = loopbackAddress(localPort(receiver));
  ASSERT_EQ(5, sendto(sender, "frame", 5, 0, asAddress(to), sizeof to)) << WSAGetLastError();
  sockaddr_in from{};
  EXPECT_EQ("frame", nextDatagram(receiver, kBoundMs, &from));
  // localPort gives host order, as loopbackAddress takes it, while the address field holds network
  // order.
  EXPECT_EQ(htons(localPort(sender)), from.sin_port);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), from.sin_addr.s_addr);
}

TEST_F(Udp, ADatagramLongerThanTheBufferFillsItAndFailsAsTooLong) {
  const SOCKET receiver = boundTo(open(SOCK_DGRAM), loopbackAddress(0));
  const SOCKET sender = boundTo(open(SOCK_DGRAM), loopbackAddress(0));
  const sockaddr_in to = loopbackAddress(localPort(receiver));
  // Ten bytes for a four-byte buffer, then a second datagram. If the remaining "456789" were kept,
  // it would be read in place of "end".
  ASSERT_EQ(10, sendto(sender, "0123456789", 10, 0, asAddress(to), sizeof to));
  ASSERT_EQ(3, sendto(sender, "end", 3, 0, asAddress(to), sizeof to));
  ASSERT_TRUE(readableWithin(receiver, kBoundMs));
  char buffer[4] = {};
  sockaddr_in from{};
  int length = sizeof from;
  EXPECT_EQ(SOCKET_ERROR, recvfrom(receiver, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length));
  EXPECT_EQ(WSAEMSGSIZE, WSAGetLastError());
  // Although the call fails, the buffer and the source address are both filled in.
  EXPECT_EQ("0123", std::string(buffer, sizeof buffer));
  EXPECT_EQ(htons(localPort(sender)), from.sin_port);
  EXPECT_EQ("end", nextDatagram(receiver, kBoundMs)) << "the rest of the long datagram is gone";
}

TEST_F(Udp, ConnectSetsTheDefaultPeerOfSend) {
  const SOCKET receiver = boundTo(open(SOCK_DGRAM), loopbackAddress(0));
  const SOCKET sender = open(SOCK_DGRAM);
  const sockaddr_in peer = loopbackAddress(localPort(receiver));
  // The sender was never bound. Connecting a datagram socket exchanges nothing with the peer; it
  // only fixes where a plain send goes.
  ASSERT_EQ(0, connect(sender, asAddress(peer), sizeof peer));
  ASSERT_EQ(4, send(sender, "line", 4, 0));
  EXPECT_EQ("line", nextDatagram(receiver, kBoundMs));
}

// A receiver and a sender as the system builds them: leaves bound to the loopback interface, the
// receiver with SO_REUSEADDR at the group's port, the sender at a port of its own with
// multipoint loop-back off.
TEST_F(Udp, MulticastLeavesOnTheLoopbackInterface) {
  const SOCKET receiver = openLeaf();
  const int32_t on = 1;
  // Must precede the bind, since address reuse is taken into account when the port is claimed.
  ASSERT_EQ(0, setsockopt(receiver, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on));
  boundTo(receiver, loopbackAddress(0));
  const u_short port = localPort(receiver);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), [&] {
    sockaddr_in local{};
    int length = sizeof local;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length);
    return local.sin_addr.s_addr;
  }()) << "a leaf reports the interface it was bound to";

  // The group shares the receiver's port, because a datagram is delivered by port as well as by
  // address.
  sockaddr_in group = loopbackAddress(port);
  group.sin_addr.s_addr = inet_addr("239.255.42.99");
  // Success returns the same socket. Only this first join may skip the test; once the receiver has
  // joined, a refusal for the sender is a real failure.
  if (WSAJoinLeaf(receiver, asAddress(group), sizeof group, nullptr, nullptr, nullptr, nullptr, JL_RECEIVER_ONLY) !=
      receiver)
    GTEST_SKIP() << "no multicast on the loopback interface here (" << WSAGetLastError() << ")";

  const SOCKET sender = boundTo(openLeaf(), loopbackAddress(0));
  ASSERT_EQ(sender,
            WSAJoinLeaf(sender, asAddress(group), sizeof group, nullptr, nullptr, nullptr, nullptr, JL_SENDER_ONLY))
      << WSAGetLastError();
  const BOOL off = FALSE;
  // Starts at 1 so that the zero checked below must have been written by the call.
  DWORD returned = 1;
  ASSERT_EQ(0, WSAIoctl(sender, SIO_MULTIPOINT_LOOPBACK, const_cast<BOOL*>(&off), sizeof off, nullptr, 0, &returned,
                        nullptr, nullptr));
  EXPECT_EQ(0u, returned);
  // Reads the switch back through the ordinary socket option, which shows that the control code
  // and the option act on the same setting.
  int32_t loop = -1;
  int length = sizeof loop;
  ASSERT_EQ(0, getsockopt(sender, IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<char*>(&loop), &length));
  EXPECT_EQ(0, loop);
  const int32_t ttl = 32;
  EXPECT_EQ(0, WSAIoctl(sender, SIO_MULTICAST_SCOPE, const_cast<int32_t*>(&ttl), sizeof ttl, nullptr, 0, &returned,
                        nullptr, nullptr));

  // Joining as a sender has made the group the default destination, so no address is passed.
  ASSERT_EQ(5, send(sender, "media", 5, 0)) << "a sender's plain send goes to the group: " << WSAGetLastError();
  sockaddr_in from{};
  EXPECT_EQ("media", nextDatagram(receiver, kBoundMs, &from));
  EXPECT_EQ(htons(localPort(sender)), from.sin_port);
  // Nothing should arrive, so this wait always runs to its end; it is kept to 100 ms instead of
  // the full bound.
  EXPECT_EQ("", nextDatagram(sender, 100)) << "the sender does not receive its own datagrams";
}

TEST_F(Udp, OnlyAMulticastLeafJoinsAndOnlyWithADirection) {
  const SOCKET plain = boundTo(open(SOCK_DGRAM), loopbackAddress(0));
  const SOCKET leaf = boundTo(openLeaf(), loopbackAddress(0));
  sockaddr_in group = loopbackAddress(localPort(leaf));
  // A valid group address, so each row fails only for its socket or its flags.
  group.sin_addr.s_addr = inet_addr("239.255.42.98");
  const struct {
    const char* what;
    SOCKET s;
    // A direction is one of two bits, JL_SENDER_ONLY (1) or JL_RECEIVER_ONLY (2). Neither (0) and
    // both (3) are refused.
    DWORD flags;
  } cases[] = {{"not a leaf", plain, JL_RECEIVER_ONLY}, {"no direction", leaf, 0}, {"two directions", leaf, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(INVALID_SOCKET,
              WSAJoinLeaf(c.s, asAddress(group), sizeof group, nullptr, nullptr, nullptr, nullptr, c.flags));
    EXPECT_EQ(WSAEINVAL, WSAGetLastError());
  }
}

}  // namespace
