// WinsockTest.cpp - the fixture and loopback helpers.
#include "tests/platform/winsock/WinsockTest.h"

#include "platform/winsock/test_hooks.h"

// Starts and stops the socket layer around each test and supplies loopback sockets to it. The
// openers record each socket in one list, which TearDown closes before WSACleanup. Ports are
// ephemeral: a helper binds to port 0 and reads the chosen port back with localPort, so tests
// running in parallel do not collide. Waits go through readableWithin or callStartedOn, which give
// up after a limit.
void WinsockTest::SetUp() {
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(0x0002, &data));
}

void WinsockTest::TearDown() {
  for (SOCKET s : sockets) closesocket(s);
  EXPECT_EQ(0, WSACleanup());
}

SOCKET WinsockTest::open(int type) {
  const SOCKET s = socket(AF_INET, type, 0);
  EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
  sockets.push_back(s);
  return s;
}

SOCKET WinsockTest::openLeaf() {
  const SOCKET s =
      WSASocketW(AF_INET, SOCK_DGRAM, 0, nullptr, 0, WSA_FLAG_MULTIPOINT_C_LEAF | WSA_FLAG_MULTIPOINT_D_LEAF);
  EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
  sockets.push_back(s);
  return s;
}

SOCKET WinsockTest::listener(u_short* port) {
  const SOCKET s = open(SOCK_STREAM);
  const sockaddr_in local = loopbackAddress(0);
  EXPECT_EQ(0, bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local)) << WSAGetLastError();
  EXPECT_EQ(0, listen(s, SOMAXCONN)) << WSAGetLastError();
  *port = localPort(s);
  return s;
}

u_short WinsockTest::closedPort() {
  const SOCKET s = open(SOCK_STREAM);
  const sockaddr_in local = loopbackAddress(0);
  EXPECT_EQ(0, bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local)) << WSAGetLastError();
  // The socket stays open in the fixture's list until TearDown, which keeps the port reserved for
  // the whole test.
  return localPort(s);
}

SOCKET WinsockTest::connectTo(u_short port) {
  const SOCKET s = open(SOCK_STREAM);
  const sockaddr_in peer = loopbackAddress(port);
  EXPECT_EQ(0, connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer)) << WSAGetLastError();
  return s;
}

SOCKET WinsockTest::acceptWithin(SOCKET listening) {
  // Waiting with select first keeps accept from blocking forever when no connection arrives.
  if (!readableWithin(listening, kBoundMs)) {
    ADD_FAILURE() << "no connection to accept";
    return INVALID_SOCKET;
  }
  sockaddr_in peer{};
  int length = sizeof peer;
  const SOCKET s = accept(listening, reinterpret_cast<sockaddr*>(&peer), &length);
  EXPECT_NE(INVALID_SOCKET, s) << WSAGetLastError();
  EXPECT_EQ(static_cast<int>(sizeof peer), length);
  sockets.push_back(s);
  return s;
}

void WinsockTest::connectedPair(SOCKET* client, SOCKET* server) {
  u_short port = 0;
  const SOCKET listening = listener(&port);
  *client = connectTo(port);
  *server = acceptWithin(listening);
}

sockaddr_in loopbackAddress(u_short port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

u_short localPort(SOCKET s) {
  sockaddr_in a{};
  int length = sizeof a;
  EXPECT_EQ(0, getsockname(s, reinterpret_cast<sockaddr*>(&a), &length)) << WSAGetLastError();
  return ntohs(a.sin_port);
}

bool readableWithin(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
  const timeval limit{ms / 1000, (ms % 1000) * 1000};
  // Winsock ignores the first argument. A timeout gives 0 and an error SOCKET_ERROR, and both read
  // as false.
  return select(0, &set, nullptr, nullptr, &limit) == 1;
}

bool callStartedOn(SOCKET s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  // Polls the layer's own count of calls, so a test can act once another thread is really inside a
  // call.
  while (kvtest::socketCallsInFlight(s) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}
