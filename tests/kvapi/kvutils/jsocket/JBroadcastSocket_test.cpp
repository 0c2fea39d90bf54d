// Tests of JBroadcastSocket: SO_BROADCAST, and reopening, which replaces the handle.
#include "kvapi/kvutils/jsocket/JBroadcastSocket.h"

#include <gtest/gtest.h>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "tests/support/SocketTest.h"

namespace {

class JBroadcastSocketTest : public SocketTest {};

// Both effects of open() are checked: the old handle must be dead, and reads must go to the new
// handle.
TEST_F(JBroadcastSocketTest, ReopeningClosesTheOldHandleAndWaitsOnTheNewOne) {
  JBroadcastSocket socket;
  int32_t broadcast = 0;
  int length = sizeof broadcast;
  socket.getOption(SOL_SOCKET, SO_BROADCAST, &broadcast, &length);
  EXPECT_EQ(1, broadcast);

  // Port 0 lets the system pick a port, so the peer has to ask for the local address before it can
  // send.
  socket.JSocket::bind(loopback(0));
  JUDPSocket peer(nullptr, "peer");
  const std::unique_ptr<JSockAddr> local(socket.getLocalAddress());
  peer.sendTo("x", 1, 0, *local);
  socket.setReadTimeout(kBoundMs);
  char byte;
  ASSERT_EQ(1, socket.read(&byte, 1));

  // The value is saved before open(), because getHandle() returns the replacement afterwards.
  const SOCKET old = socket.getHandle();
  socket.open();
  EXPECT_NE(old, socket.getHandle());
  EXPECT_EQ(SOCKET_ERROR, getsockopt(old, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&broadcast), &length))
      << "the old handle is closed";
  // Nothing was sent to the new handle, so a read that may not wait has to raise a time-out.
  socket.setReadTimeout(0);
  expectTimeout(raisedBy([&] { socket.read(&byte, 1); }));
}

}  // namespace
