// wsaioctl_test.cpp - keep-alive values, stored QoS and the control codes' argument checks.
#include "platform/winsock/test_hooks.h"
#include "tests/platform/winsock/WinsockTest.h"

namespace {

using Ioctl = WinsockTest;

int ioctlIn(SOCKET s, DWORD code, const void* in, DWORD length) {
  // For codes that only take input: there is no output buffer, and the returned count is dropped.
  DWORD returned = 0;
  return WSAIoctl(s, code, const_cast<void*>(in), length, nullptr, 0, &returned, nullptr, nullptr);
}

TEST_F(Ioctl, KeepAliveValuesAreAppliedInWholeSeconds) {
  SOCKET client, server;
  connectedPair(&client, &server);
  const struct {
    // Switch, idle time and interval, the times in milliseconds. Fractions round up: 1500 becomes
    // 2 seconds, 200 becomes 1 and 1001 becomes 2, so a short time never turns into zero.
    tcp_keepalive values;
    DWORD idle, interval;
  } cases[] = {{{1, 3000, 3000}, 3, 3}, {{1, 1500, 200}, 2, 1}, {{1, 20000, 1001}, 20, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.keepalivetime);
    ASSERT_EQ(0, ioctlIn(server, SIO_KEEPALIVE_VALS, &c.values, sizeof c.values)) << WSAGetLastError();
    DWORD on = 0, idle = 0, interval = 0;
    ASSERT_TRUE(kvtest::socketKeepAlive(server, &on, &idle, &interval));
    EXPECT_EQ(1u, on);
    EXPECT_EQ(c.idle, idle);
    EXPECT_EQ(c.interval, interval);
  }
  // Carries ordinary times, so only the first field can switch keep-alive off.
  const tcp_keepalive off{0, 3000, 3000};
  ASSERT_EQ(0, ioctlIn(server, SIO_KEEPALIVE_VALS, &off, sizeof off));
  // `on` starts at 1 here and at 0 in the loop, each the opposite of what is expected, so a value
  // left unwritten is noticed.
  DWORD on = 1, idle = 0, interval = 0;
  ASSERT_TRUE(kvtest::socketKeepAlive(server, &on, &idle, &interval));
  EXPECT_EQ(0u, on);
}

TEST_F(Ioctl, QosIsStoredFromConnectAndFromSetQos) {
  u_short port = 0;
  const SOCKET listening = listener(&port);
  const SOCKET s = open(SOCK_STREAM);
  QOS qos{};
  // PeakBandwidth is the third field and MinimumPolicedSize the last, so checking 16000 and 64
  // shows that the block was kept through to its end.
  qos.SendingFlowspec = {8000, 1500, 16000, 1, 2, 3, 1500, 64};
  const sockaddr_in peer = loopbackAddress(port);
  ASSERT_EQ(0, WSAConnect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer, nullptr, nullptr, &qos, nullptr));
  QOS stored{};
  ASSERT_TRUE(kvtest::socketQos(s, &stored));
  EXPECT_EQ(16000u, stored.SendingFlowspec.PeakBandwidth);
  EXPECT_EQ(64u, stored.SendingFlowspec.MinimumPolicedSize);

  // Changes one receiving field in the same block, so reading 4000 back proves that the control
  // code replaced what connect had stored.
  qos.ReceivingFlowspec.TokenRate = 4000;
  ASSERT_EQ(0, ioctlIn(s, SIO_SET_QOS, &qos, sizeof qos)) << WSAGetLastError();
  ASSERT_TRUE(kvtest::socketQos(s, &stored));
  EXPECT_EQ(4000u, stored.ReceivingFlowspec.TokenRate);
  EXPECT_FALSE(kvtest::socketQos(listening, &stored)) << "no QoS until one is given";
  // Takes the connection made by WSAConnect out of the listen queue.
  acceptWithin(listening);
}

TEST_F(Ioctl, RejectsUnknownCodesAndShortInput) {
  const SOCKET s = open(SOCK_STREAM);
  const QOS qos{};
  const tcp_keepalive values{1, 1000, 1000};
  const struct {
    const char* what;
    SOCKET target;
    DWORD code;
    const void* in;
    // The keep-alive record is three 32-bit fields, 12 bytes, so 8 cuts off the last. A QoS block
    // is two 32-byte flow specs and a WSABUF: 72 bytes with 4-byte pointers, but 80 with 8-byte
    // ones.
    DWORD length;
    int error;
  } cases[] = {{"unknown code", s, 0x98000099u, &values, sizeof values, WSAEINVAL},
               {"short keep-alive record", s, SIO_KEEPALIVE_VALS, &values, 8, WSAEFAULT},
               {"no keep-alive record", s, SIO_KEEPALIVE_VALS, nullptr, 0, WSAEFAULT},
               {"QoS block of the 32-bit size", s, SIO_SET_QOS, &qos, 72, WSAEFAULT},
               {"not a socket", INVALID_SOCKET - 1, SIO_SET_QOS, &qos, sizeof qos, WSAENOTSOCK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last row passes a full-size block, so its error can only come from the handle.
    EXPECT_EQ(SOCKET_ERROR, ioctlIn(c.target, c.code, c.in, c.length));
    EXPECT_EQ(c.error, WSAGetLastError());
  }
}

}  // namespace
