// socket_table_test.cpp - closing sockets while other threads call on them and open sockets of
// their own: every call ends, and a descriptor is closed once, never under another socket.
#include <atomic>
#include <thread>

#include "tests/platform/winsock/WinsockTest.h"

namespace {

using SocketTableConcurrency = WinsockTest;

TEST_F(SocketTableConcurrency, ClosesRacingCallsNeverCloseAnotherSocketsDescriptor) {
  constexpr int kRounds = 300;
  std::atomic<bool> done{false};
  std::atomic<int> broken{0};
  // Opens datagram sockets all the time, so that a descriptor freed by a close is soon reused;
  // a second close of it would make this socket's own calls fail.
  std::thread opener([&] {
    while (!done) {
      const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
      if (s == INVALID_SOCKET) continue;
      int size = 0;
      int length = sizeof size;
      if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&size), &length) == SOCKET_ERROR) ++broken;
      closesocket(s);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    SOCKET client, server;
    connectedPair(&client, &server);
    std::thread caller([client, server] {
      char byte;
      for (int i = 0; i < 20; ++i)
        if (send(client, "x", 1, 0) == SOCKET_ERROR || recv(server, &byte, 1, 0) <= 0) return;
    });
    closesocket(server);  // races the caller's calls
    caller.join();
    closesocket(client);
  }
  done = true;
  opener.join();
  EXPECT_EQ(0, broken.load());
}

}  // namespace
