// WinsockTest.h - a started socket layer and loopback helpers for the socket layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/winsock/winsock2.h"

// The bound on every wait of these tests.
inline constexpr int kBoundMs = 5000;

// Each test runs inside one WSAStartup/WSACleanup pair; every socket it opens through the
// fixture is closed at the end (closing one again is harmless).
class WinsockTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new AF_INET socket (SOCK_STREAM, SOCK_DGRAM), or a multicast leaf.
  SOCKET open(int type);
  SOCKET openLeaf();
  // A TCP socket listening on 127.0.0.1 at an ephemeral port, stored in `*port`.
  SOCKET listener(u_short* port);
  // A port of 127.0.0.1 where nothing listens: held by a bound socket that never listens, so
  // that no other test can take it.
  u_short closedPort();
  // A TCP socket connected to 127.0.0.1:`port`.
  SOCKET connectTo(u_short port);
  // The connection waiting on `listening`, accepted within the bound.
  SOCKET acceptWithin(SOCKET listening);
  // A connected pair: `*client` and the accepted `*server`.
  void connectedPair(SOCKET* client, SOCKET* server);

 private:
  std::vector<SOCKET> sockets;
};

sockaddr_in loopbackAddress(u_short port);
u_short localPort(SOCKET s);
// Whether `s` becomes readable within `ms` (select on the read set).
bool readableWithin(SOCKET s, int ms);

// Runs `call` on a thread of its own. The future does not wait for the thread when dropped, so a
// call that never returns fails the test without hanging it.
template <class Call>
std::future<int> startCall(Call call) {
  std::packaged_task<int()> task(std::move(call));
  std::future<int> result = task.get_future();
  std::thread(std::move(task)).detach();
  return result;
}

// Waits (yielding, within the bound) until a call is in progress on `s`.
bool callStartedOn(SOCKET s);
