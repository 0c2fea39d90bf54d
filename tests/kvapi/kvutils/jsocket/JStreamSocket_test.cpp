// Tests of JStreamSocket: accepting under a time-out, what an accepted connection gets, a
// blocked accept ended by closing the listener, a failed listen.
#include "kvapi/kvutils/jsocket/JStreamSocket.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SocketTest.h"

namespace {

class JStreamSocketTest : public SocketTest {};

TEST_F(JStreamSocketTest, AcceptWithTimeOutZeroAndNoClientRaisesAtOnce) {
  const auto listener = loopbackListener(nullptr);
  listener->setAcceptTimeout(0);
  const auto start = std::chrono::steady_clock::now();
  // The delete matters only if accept returns a connection against expectation; it then does not
  // leak.
  expectTimeout(raisedBy([&] { delete listener->accept(nullptr); }));
  EXPECT_LT(elapsedMs(start), 250);
}

TEST_F(JStreamSocketTest, AnAcceptedConnectionHasKeepAliveAndNoTimeOuts) {
  const auto listener = loopbackListener(&traceAll);
  // The listener gets time-outs other than -1, so the -1 values checked on the accepted socket
  // show that it does not inherit them.
  listener->setReadTimeout(100);
  listener->setWriteTimeout(100);
  listener->setConnectTimeout(100);
  listener->setAcceptTimeout(kBoundMs);
  // The system completes the connection from the listener's queue before accept is called, so the
  // test needs no second thread.
  JTCPSocket client(loopback(listener->getLocalPort()), nullptr, "client");
  ScopedLogCapture capture;
  JSockAddr* peer = nullptr;
  const std::unique_ptr<JSocket> accepted(listener->accept(&peer));
  // The caller owns the peer address. It is taken over before the first assertion, so a failing
  // one does not leak it.
  const std::unique_ptr<JSockAddr> peerAddress(peer);
  const std::unique_ptr<JSockAddr> clientLocal(client.getLocalAddress());

  ASSERT_NE(nullptr, peer);
  EXPECT_TRUE(*peer == *clientLocal);
  // Unlike the time-outs, the name and the trace mask are taken from the listener.
  EXPECT_EQ(listener->getName(), accepted->getName());
  EXPECT_EQ(listener->getTraceMask(), accepted->getTraceMask());
  for (const int32_t timeout : {accepted->getReadTimeout(), accepted->getWriteTimeout(), accepted->getConnectTimeout(),
                                accepted->getAcceptTimeout()})
    EXPECT_EQ(-1, timeout);
  DWORD on = 0, idle = 0, interval = 0;
  ASSERT_TRUE(kvtest::socketKeepAlive(accepted->getHandle(), &on, &idle, &interval));
  EXPECT_EQ(1u, on);
  // The system reports these values in seconds, while the log line below gives the same settings
  // in milliseconds.
  EXPECT_EQ(3u, idle) << "3000 ms";
  EXPECT_EQ(3u, interval);

  const std::string id = std::to_string(accepted->getHandle());
  EXPECT_EQ(
      1u,
      capture->linesContaining("Accepted connection on TCP socket '" + id + "' from '" + clientLocal->toString() + "'")
          .size());
  EXPECT_EQ(1u,
            capture->linesContaining("Keepalive on client socket '" + id + "' set to time=3000, interval=3000").size());
}

TEST_F(JStreamSocketTest, ClosingTheListenerEndsABlockedAccept) {
  // The accepting thread shares ownership, so the listener object outlives the call even if an
  // assertion ends the test early.
  const std::shared_ptr<JTCPSocket> listener = loopbackListener(nullptr);
  const SOCKET handle = listener->getHandle();
  auto accepting = startCall([listener] { return raisedBy([&] { delete listener->accept(nullptr); }); });
  // Closing before accept has started would test a call on a closed socket, not the end of a
  // blocked one.
  ASSERT_TRUE(callStartedOn(handle));
  listener->close();
  ASSERT_EQ(std::future_status::ready, accepting.wait_for(std::chrono::milliseconds(kBoundMs)));
  expectSocketError(accepting.get(), "accept", WSAEINTR);
}

TEST_F(JStreamSocketTest, AFailedListenIsOnlyLogged) {
  JTCPSocket socket(&traceAll, "socket");
  // Closing first makes listen fail for certain. It is also why the expected line shows the handle
  // as -1.
  socket.close();
  ScopedLogCapture capture;
  // The failure must not raise: an error escaping from here would fail the test. The log line is
  // the only sign of it.
  socket.listen(5);
  const auto lines = capture->linesContaining("Could not listen on socket '-1' with backlog '5'");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(11, lines[0].level);
}

}  // namespace
