// tcp_test.cpp - stream sockets on loopback: transfers, refusals, non-blocking connect, closing.
#include <cstring>
#include <functional>
#include <string>

#include "platform/winsock/test_hooks.h"
#include "tests/platform/winsock/WinsockTest.h"

namespace {

using Tcp = WinsockTest;

const sockaddr* asAddress(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }

// Receives exactly `length` bytes (the calls may return short counts).
std::string receiveAll(SOCKET s, size_t length) {
  std::string got(length, '\0');
  size_t at = 0;
  // The bound applies to each wait, not to the whole transfer. On a time-out, an orderly close or
  // an error the loop ends, and the caller compares the shorter string instead of hanging.
  while (at < length && readableWithin(s, kBoundMs)) {
    const int n = recv(s, &got[at], static_cast<int>(length - at), 0);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  got.resize(at);
  return got;
}

TEST_F(Tcp, SendAndReceiveBothWays) {
  SOCKET client, server;
  connectedPair(&client, &server);
  ASSERT_EQ(5, send(client, "hello", 5, 0));
  EXPECT_EQ("hello", receiveAll(server, 5));
  ASSERT_EQ(3, send(server, "ack", 3, 0));
  EXPECT_EQ("ack", receiveAll(client, 3));

  sockaddr_in peer{}, local{};
  int peerLength = sizeof peer, localLength = sizeof local;
  ASSERT_EQ(0, getpeername(server, reinterpret_cast<sockaddr*>(&peer), &peerLength));
  ASSERT_EQ(0, getsockname(client, reinterpret_cast<sockaddr*>(&local), &localLength));
  EXPECT_EQ(AF_INET, peer.sin_family);
  // The server's peer is the client's own end of the connection. Both ports are in network order,
  // so they compare without conversion.
  EXPECT_EQ(local.sin_port, peer.sin_port);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), peer.sin_addr.s_addr);
}

TEST_F(Tcp, GatherSendAndScatterReceiveMoveHeaderAndPayloadInOneCall) {
  SOCKET client, server;
  connectedPair(&client, &server);
  char header[] = "HDR:", payload[] = "payload";
  // The lengths leave out the terminating NULs: 4 + 7 gives the 11 bytes expected below.
  WSABUF out[] = {{4, header}, {7, payload}};
  DWORD sent = 0;
  ASSERT_EQ(0, WSASend(client, out, 2, &sent, 0, nullptr, nullptr)) << WSAGetLastError();
  EXPECT_EQ(11u, sent);

  ASSERT_TRUE(readableWithin(server, kBoundMs));
  // `head` is exactly as long as the header, so the payload has to start at the first byte of
  // `body`.
  char head[4], body[16];
  WSABUF in[] = {{sizeof head, head}, {sizeof body, body}};
  DWORD received = 0, flags = 0;
  ASSERT_EQ(0, WSARecv(server, in, 2, &received, &flags, nullptr, nullptr)) << WSAGetLastError();
  // A stream may deliver less than was sent. At least the header must be there, or the unsigned
  // `received - 4` below would wrap around.
  ASSERT_GE(received, 4u);
  EXPECT_EQ("HDR:", std::string(head, 4));
  // Compares only what arrived: 9 bytes received means 5 of payload, "paylo" on both sides.
  EXPECT_EQ(std::string("payload").substr(0, received - 4), std::string(body, received - 4));
}

TEST_F(Tcp, ConnectToAClosedPortIsRefused) {
  const SOCKET s = open(SOCK_STREAM);
  const sockaddr_in peer = loopbackAddress(closedPort());
  EXPECT_EQ(SOCKET_ERROR, connect(s, asAddress(peer), sizeof peer));
  EXPECT_EQ(WSAECONNREFUSED, WSAGetLastError());
}

TEST_F(Tcp, NonBlockingConnectWouldBlockThenTellsItsOutcomeThroughSoError) {
  u_short open_port = 0;
  // Nobody accepts during the loop; the system completes the connection from the listen queue.
  const SOCKET listening = listener(&open_port);
  const u_short closed_port = closedPort();
  const struct {
    const char* what;
    u_short port;
    int error;
  } cases[] = {{"listening port", open_port, 0}, {"closed port", closed_port, WSAECONNREFUSED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SOCKET s = open(SOCK_STREAM);
    u_long on = 1;
    // Has to come before WSAConnect, which would otherwise wait for the outcome and never report
    // WSAEWOULDBLOCK.
    ASSERT_EQ(0, ioctlsocket(s, FIONBIO, &on));
    const sockaddr_in peer = loopbackAddress(c.port);
    EXPECT_EQ(SOCKET_ERROR, WSAConnect(s, asAddress(peer), sizeof peer, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());

    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    const timeval limit{kBoundMs / 1000, 0};
    // A failed connect makes the socket writable as well, so readiness only says that the attempt
    // has ended.
    ASSERT_EQ(1, select(0, nullptr, &writable, nullptr, &limit));
    EXPECT_TRUE(FD_ISSET(s, &writable));
    u_long off = 0;
    // Going back to blocking mode must not lose the outcome, which is read only afterwards.
    ASSERT_EQ(0, ioctlsocket(s, FIONBIO, &off));
    int error = -1, length = sizeof error;
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length));
    EXPECT_EQ(c.error, error);
  }
  // Takes the connection that the listening-port row left in the queue.
  acceptWithin(listening);
}

TEST_F(Tcp, NonBlockingReceiveWithoutDataWouldBlock) {
  SOCKET client, server;
  connectedPair(&client, &server);
  u_long on = 1;
  ASSERT_EQ(0, ioctlsocket(server, FIONBIO, &on));
  char byte;
  EXPECT_EQ(SOCKET_ERROR, recv(server, &byte, 1, 0));
  EXPECT_EQ(WSAEWOULDBLOCK, WSAGetLastError());
  // The command is unknown but the socket is good, so the error must change from WSAEWOULDBLOCK to
  // WSAEINVAL.
  EXPECT_EQ(SOCKET_ERROR, ioctlsocket(server, 0x1234, &on));
  EXPECT_EQ(WSAEINVAL, WSAGetLastError());
}

TEST_F(Tcp, OrderlyCloseReadsAsZero) {
  SOCKET client, server;
  connectedPair(&client, &server);
  ASSERT_EQ(0, shutdown(client, SD_SEND));
  // The end of the stream counts as readable, so the recv below returns without blocking.
  ASSERT_TRUE(readableWithin(server, kBoundMs));
  char byte;
  EXPECT_EQ(0, recv(server, &byte, 1, 0));
}

TEST_F(Tcp, ClosingWithLingerZeroResetsThePeer) {
  SOCKET client, server;
  connectedPair(&client, &server);
  // Lingering on with a time of zero makes closesocket send a reset instead of the orderly end of
  // stream.
  const linger abortive{1, 0};
  ASSERT_EQ(0, setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive));
  ASSERT_EQ(0, closesocket(client));
  ASSERT_TRUE(readableWithin(server, kBoundMs));
  char byte;
  EXPECT_EQ(SOCKET_ERROR, recv(server, &byte, 1, 0));
  EXPECT_EQ(WSAECONNRESET, WSAGetLastError());
}

TEST_F(Tcp, CallsOnAClosedHandleFailWithNotASocket) {
  const SOCKET s = open(SOCK_STREAM);
  ASSERT_EQ(0, closesocket(s));
  // Opened right after the close, when the system is likely to reuse the descriptor. The old
  // handle must still not reach this socket.
  const SOCKET replacement = open(SOCK_STREAM);
  EXPECT_NE(s, replacement) << "a closed key is not handed out again at once";
  char byte;
  EXPECT_EQ(SOCKET_ERROR, recv(s, &byte, 1, 0));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
  EXPECT_EQ(SOCKET_ERROR, closesocket(s));
  EXPECT_EQ(WSAENOTSOCK, WSAGetLastError());
}

// closesocket from another thread ends the call blocked on the socket: recv and accept return 0
// or fail with WSAEINTR; select reports the socket ready.
TEST_F(Tcp, ClosingFromAnotherThreadEndsTheBlockedCall) {
  SOCKET client, server;
  connectedPair(&client, &server);
  u_short port = 0;
  const SOCKET listening = listener(&port);
  const SOCKET idle = open(SOCK_DGRAM);
  const struct {
    const char* call;
    SOCKET socket;
    // Returns the call's result as an int. Accept's SOCKET is mapped to SOCKET_ERROR or 1, and a 1
    // from it fails the check at the end.
    std::function<int()> blocked;
    bool endsReady;
  } cases[] = {
      {"recv", server,
       [server] {
         char b;
         return recv(server, &b, 1, 0);
       },
       false},
      {"accept", listening,
       [listening] { return accept(listening, nullptr, nullptr) == INVALID_SOCKET ? SOCKET_ERROR : 1; }, false},
      {"select", idle,
       [idle] {
         // The set lives in the thread that calls select, and the null time limit means that only
         // the close can end the wait.
         fd_set set;
         FD_ZERO(&set);
         FD_SET(idle, &set);
         return select(0, &set, nullptr, nullptr, nullptr);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // The callable is copied into the thread's own closure, so it does not depend on `c`.
    std::future<int> result = startCall([blocked = c.blocked] {
      const int rc = blocked();
      // The last error belongs to the calling thread, so it is read here and sent back negated,
      // which keeps it apart from the results 0 and 1.
      return rc == SOCKET_ERROR ? -WSAGetLastError() : rc;
    });
    // Closing before the call has begun would test a call on a closed handle instead of a blocked
    // one.
    ASSERT_TRUE(callStartedOn(c.socket));
    ASSERT_EQ(0, closesocket(c.socket));
    // Checked before get(), which would wait without limit if the close did not end the call.
    ASSERT_EQ(std::future_status::ready, result.wait_for(std::chrono::milliseconds(kBoundMs)));
    const int rc = result.get();
    if (c.endsReady)
      EXPECT_EQ(1, rc);
    else
      EXPECT_TRUE(rc == 0 || rc == -WSAEINTR) << rc;
  }
}

}  // namespace
