// Tests of JTCPSocket: the life-cycle lines, the listening form, the abortive close.
#include "kvapi/kvutils/jsocket/JTCPSocket.h"

#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kvutils/base/JError.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SocketTest.h"

namespace {

// Drives real TCP sockets over the loopback address and checks the log lines and errors that they
// give. The first test opens a listener on a port the system picks, connects a client to it and
// matches the log lines by socket handle. The second closes one end of a connected pair and looks
// at what the other end's read raises.
class JTCPSocketTest : public SocketTest {};

TEST_F(JTCPSocketTest, TheListeningFormBindsAndListens) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  JTCPSocket listener(0, &traceAll, "service");
  const std::string id = std::to_string(listener.getHandle());
  const uint16_t port = listener.getLocalPort();
  EXPECT_NE(0, port);
  EXPECT_EQ(1u, capture->linesContaining("class JTCPSocket|Created TCP Socket '" + id + "'").size());
  EXPECT_EQ(1u, capture->linesContaining("Bound TCP Socket '" + id + "' to port '0'").size());
  EXPECT_EQ(1u, capture->linesContaining("Listening on socket '" + id + "' with backlog '2147483647'").size());

  JTCPSocket client(loopback(port), &traceAll, "client");
  const std::string clientId = std::to_string(client.getHandle());
  const std::string target = loopback(port).toString();
  EXPECT_EQ(
      1u,
      capture->linesContaining("Connecting socket '" + clientId + "' to '" + target + "' with timeout '-1'").size());
  EXPECT_EQ(1u, capture->linesContaining("Connected socket '" + clientId + "' to '" + target + "'").size());
  // The client has already connected through the listen queue, so accept only has to pick it up;
  // the timeout bounds the wait if nothing is queued.
  listener.setAcceptTimeout(kBoundMs);
  delete listener.accept(nullptr);
}

TEST_F(JTCPSocketTest, ClosingResetsTheConnection) {
  const auto listener = loopbackListener(nullptr);
  ConnectedPair pair = connectedPair(*listener, nullptr);
  // The abortive close sends a reset, so the peer's recv fails; after an orderly close it would
  // return 0 instead.
  pair.client->close();
  char bytes[4];
  expectSocketError(raisedBy([&] { pair.server->read(bytes, sizeof bytes); }), "recv", WSAECONNRESET);
}

}  // namespace
