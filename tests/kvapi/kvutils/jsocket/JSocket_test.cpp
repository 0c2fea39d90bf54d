// Tests of JSocket: time-outs, orderly close, connect failures, closing from another thread,
// scatter and gather, addresses, QoS and the log lines of the life cycle.
#include "kvapi/kvutils/base/JSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SocketTest.h"

namespace {

using Clock = std::chrono::steady_clock;

class JSocketTest : public SocketTest {};

TEST_F(JSocketTest, ReadTimeOutsRaiseAndLeaveTheDataReadable) {
  const auto listener = loopbackListener(nullptr);
  ConnectedPair pair = connectedPair(*listener, nullptr);
  // The zero time-out must raise nearly at once, within 250 ms. The 300 ms one may end up to 20 ms
  // early, which allows for coarse timers, and has the wide bound kBoundMs above so that a busy
  // machine does not fail the test.
  const struct {
    int32_t timeoutMs;
    int64_t minMs, maxMs;
  } cases[] = {{0, 0, 250}, {300, 280, kBoundMs}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeoutMs);
    pair.server->setReadTimeout(c.timeoutMs);
    char byte = 0;
    const auto start = Clock::now();
    JError* error = raisedBy([&] { pair.server->read(&byte, 1); });
    const int64_t waited = elapsedMs(start);
    expectTimeout(error);
    EXPECT_GE(waited, c.minMs);
    EXPECT_LT(waited, c.maxMs);
  }
  // The byte is written only after both time-outs, so reading it shows that a timed-out read
  // neither closes the connection nor spoils later reads.
  ASSERT_EQ(1, pair.client->write("x", 1));
  pair.server->setReadTimeout(kBoundMs);
  char byte = 0;
  EXPECT_EQ(1, pair.server->read(&byte, 1));
  EXPECT_EQ('x', byte);
  // The only byte has been consumed, so a read that may not wait times out again, and tryRead
  // turns the raised error into -1.
  pair.server->setReadTimeout(0);
  EXPECT_EQ(-1, tryRead(*pair.server, &byte, 1)) << "the error of tryRead is deleted";
}

TEST_F(JSocketTest, AnOrderlyCloseReadsAsZero) {
  const auto listener = loopbackListener(&traceAll);
  ConnectedPair pair = connectedPair(*listener, &traceAll);
  // Capturing starts once the pair is connected, which keeps the lines of the set-up out of the
  // count.
  ScopedLogCapture capture;
  // The shutdown ends the client's sending but leaves its handle in place: the log line is looked
  // up by that handle afterwards.
  pair.client->shutdown();
  char byte = 0;
  EXPECT_EQ(0, pair.server->read(&byte, 1));
  EXPECT_EQ(1u, capture->linesContaining("Shut down socket '" + std::to_string(pair.client->getHandle()) + "'").size());
}

TEST_F(JSocketTest, ConnectToAClosedPortIsRefused) {
  // Bound but not listening: nobody else can take the port meanwhile.
  JTCPSocket closed(nullptr, "closed");
  closed.JSocket::bind(loopback(0));
  const JInetAddr target = loopback(closed.getLocalPort());
  // Connecting without a limit (-1) and connecting within 2500 ms must end in the same error, the
  // same call name and the same log line. The refusal must not be turned into a time-out.
  for (const int32_t timeoutMs : {-1, 2500}) {
    SCOPED_TRACE(timeoutMs);
    JTCPSocket client(&traceAll, "client");
    client.setConnectTimeout(timeoutMs);
    ScopedLogCapture capture(0xFFFFFFFFu, "%w|%m");
    JError* error = raisedBy([&] { client.connect(target); });
    ASSERT_NE(nullptr, error);
    // The description is copied out before the error is handed to expectSocketError, which is the
    // last use of it here.
    char text[1024];
    error->describe(text, sizeof text);
    EXPECT_NE(nullptr, std::strstr(text, getWinsockErrorText(kSocketErrorMark | WSAECONNREFUSED))) << text;
    expectSocketError(error, "WSAConnect", WSAECONNREFUSED);
    // The failed connect leaves the socket open, so its handle can still be used to find the line.
    const auto failures = capture->linesContaining("Failed to connect socket '" + std::to_string(client.getHandle()) +
                                                   "' to '" + target.toString() + "': ");
    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ(11, failures[0].level);
  }
}

// A listener with a backlog of 0 takes no connection beyond its few queued ones; further
// connection requests go unanswered until the time-out.
TEST_F(JSocketTest, ConnectTimesOutWhenNobodyAnswers) {
  const auto listener = loopbackListener(nullptr, 0);
  const JInetAddr target = loopback(listener->getLocalPort());
  // Connections that succeed are kept here, because each open one goes on filling the listener's
  // queue. If they were closed at the end of each pass, the queue might never fill up.
  std::vector<std::unique_ptr<JTCPSocket>> queued;
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto client = std::make_unique<JTCPSocket>(nullptr, "client");
    client->setConnectTimeout(300);
    const auto start = Clock::now();
    JError* error = raisedBy([&] { client->connect(target); });
    // No error means that the system still queued this connection, so the loop tries the next one.
    // The first attempt that fails is the one under test and ends the test.
    if (!error) {
      queued.push_back(std::move(client));
      continue;
    }
    const int64_t waited = elapsedMs(start);
    expectTimeout(error);
    EXPECT_GE(waited, 280);
    EXPECT_LT(waited, kBoundMs);
    return;
  }
  // If all 16 attempts connect, the system's queue is longer than the test can fill. That says
  // nothing about JSocket, so the test is skipped and not failed.
  GTEST_SKIP() << "the system queued " << queued.size() << " connections on a listener with backlog 0";
}

TEST_F(JSocketTest, CloseFromAnotherThreadEndsABlockedRead) {
  const auto listener = loopbackListener(nullptr);
  ConnectedPair pair = connectedPair(*listener, nullptr);
  // Without a time-out the read can end only through the close, not by itself.
  pair.server->setReadTimeout(-1);
  // The handle is read before the next line moves the socket out of pair.server, which is null
  // from then on.
  const SOCKET handle = pair.server->getHandle();
  // Shared ownership keeps the JSocket object alive for the reading thread, even if an assertion
  // below leaves the test while the read is still blocked.
  const std::shared_ptr<JSocket> server(std::move(pair.server));
  auto reading = startCall([server] {
    char byte;
    return tryRead(*server, &byte, 1);
  });
  // The close must come after the read has started. Otherwise the read would begin on a closed
  // socket and the test would not cover a blocked call.
  ASSERT_TRUE(callStartedOn(handle));
  server->close();
  ASSERT_EQ(std::future_status::ready, reading.wait_for(std::chrono::milliseconds(kBoundMs)));
  EXPECT_LE(reading.get(), 0) << "the read ends with 0 or a JSysError";
}

TEST_F(JSocketTest, CloseLogsOnceAndLaterCallsRaise) {
  JTCPSocket socket(&traceAll, "socket");
  // The text is built while the socket is open, because the number of the handle is gone once it
  // is closed.
  const std::string closedLine = "Closed socket '" + std::to_string(socket.getHandle()) + "'";
  socket.setReadTimeout(250);
  ScopedLogCapture capture;
  socket.close();
  // The second close must do nothing: it neither raises nor logs a second line.
  socket.close();
  EXPECT_EQ(1u, capture->linesContaining(closedLine).size());
  EXPECT_EQ(250, socket.getReadTimeout()) << "time-outs survive the close";
  int32_t value = 0;
  int length = sizeof value;
  expectSocketError(raisedBy([&] { socket.getOption(SOL_SOCKET, SO_RCVBUF, &value, &length); }), "getsockopt",
                    WSAENOTSOCK);
}

TEST_F(JSocketTest, GatherAndScatterMovePiecesInOneCall) {
  const auto listener = loopbackListener(nullptr);
  ConnectedPair pair = connectedPair(*listener, nullptr);
  char header[] = "HEAD";
  char payload[] = "payload";
  // The lengths leave out the terminating nulls of both arrays, so 4 + 7 = 11 bytes go out.
  const JSocket::Buffer out[] = {{header, 4}, {payload, 7}};
  EXPECT_EQ(11, pair.client->writev(out, 2));
  // The zeros in second end the 7 bytes that arrive there, so it can be compared as a C string.
  // first has no room for a terminator and is compared with an explicit length of 4.
  char first[4], second[16] = {};
  const JSocket::Buffer in[] = {{first, sizeof first}, {second, sizeof second}};
  // The buffers are filled in order: the first 4 of the 11 bytes fill first and the other 7 go to
  // second, although it has room for 16.
  EXPECT_EQ(11, pair.server->readv(in, 2));
  EXPECT_EQ("HEAD", std::string(first, 4));
  EXPECT_STREQ("payload", second);
}

TEST_F(JSocketTest, EachEndSeesTheOtherAsItsPeer) {
  const auto listener = loopbackListener(nullptr);
  ConnectedPair pair = connectedPair(*listener, nullptr);
  // The address getters hand over new objects, which the caller has to delete.
  const std::unique_ptr<JSockAddr> clientLocal(pair.client->getLocalAddress());
  const std::unique_ptr<JSockAddr> serverPeer(pair.server->getPeerAddress());
  EXPECT_TRUE(*clientLocal == *serverPeer);
  EXPECT_EQ("127.0.0.1:" + std::to_string(pair.client->getLocalPort()), serverPeer->toString());
  const std::unique_ptr<JSockAddr> clientPeer(pair.client->getPeerAddress());
  // An accepted connection keeps the listener's port, so the client sees the address it connected
  // to and not a new port.
  EXPECT_EQ(loopback(listener->getLocalPort()).toString(), clientPeer->toString());
}

TEST_F(JSocketTest, TimeOutSettersLogTheirLines) {
  JTCPSocket socket(&traceAll, "socket");
  const std::string id = std::to_string(socket.getHandle());
  ScopedLogCapture capture(0xFFFFFFFFu, "%w|%m");
  socket.setWriteTimeout(1500);
  socket.setWriteTimeout(0);
  socket.setConnectTimeout(2500);
  socket.setAcceptTimeout(100);
  const auto lines = capture->lines();
  // Four setter calls give four lines in the order of the calls, so the line for a write time-out
  // of 0 replaces the usual one and does not come on top of it.
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(18, lines[0].level);
  EXPECT_NE(std::string::npos, lines[0].line.find("|Write timeout set to '1500' on socket '" + id + "'"));
  EXPECT_EQ(11, lines[1].level) << "a write time-out of 0 is usually nonsense";
  EXPECT_NE(std::string::npos, lines[1].line.find("'" + id + "'"));
  EXPECT_NE(std::string::npos, lines[2].line.find("Connect timeout set to '2500' on socket '" + id + "'"));
  EXPECT_NE(std::string::npos, lines[3].line.find("Accept timeout set to '100' on socket '" + id + "'"));
  EXPECT_EQ(0, socket.getWriteTimeout()) << "0 is stored all the same";
}

TEST_F(JSocketTest, FlowSpecificationsReachTheSystemInOrder) {
  JUDPSocket socket(nullptr, "udp");
  socket.applyQoS();  // no FLOWSPEC set: nothing happens
  QOS stored{};
  EXPECT_FALSE(kvtest::socketQos(socket.getHandle(), &stored));
  // Every argument has a different value, so two swapped fields would show. The sixth argument is
  // the service type, hence 16 in the receiving half, and the eighth is the minimum policed size,
  // hence 8 and 18.
  socket.setSendingFlowSpec(1, 2, 3, 4, 5, 6, 7, 8);
  socket.setReceivingFlowSpec(11, 12, 13, 14, 15, 16, 17, 18);
  socket.applyQoS();
  ASSERT_TRUE(kvtest::socketQos(socket.getHandle(), &stored));
  EXPECT_EQ(1u, stored.SendingFlowspec.TokenRate);
  EXPECT_EQ(8u, stored.SendingFlowspec.MinimumPolicedSize);
  EXPECT_EQ(16u, stored.ReceivingFlowspec.ServiceType);
  EXPECT_EQ(18u, stored.ReceivingFlowspec.MinimumPolicedSize);
}

TEST_F(JSocketTest, MaxMessageSizeIsADatagramProperty) {
  JUDPSocket udp(nullptr, "udp");
  // The largest IPv4 packet has 65535 bytes; 20 go to the IP header and 8 to the UDP header, which
  // leaves 65507.
  EXPECT_EQ(65507, udp.getMaxMessageSize());
  JTCPSocket tcp(nullptr, "tcp");
  // A stream has no message boundaries, so the system does not know this option for a TCP socket
  // and the getter raises instead of returning a number.
  expectSocketError(raisedBy([&] { tcp.getMaxMessageSize(); }), "getsockopt", WSAENOPROTOOPT);
}

}  // namespace
