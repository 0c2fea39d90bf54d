// Tests of JSocketSet and selectSockets: the 64 slots, removal order, what a wait leaves.
#include "kvapi/kvutils/base/JSocketSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "tests/support/SocketTest.h"

namespace {

class JSocketSetTest : public SocketTest {
 protected:
  // Each socket stays open as long as the returned vector lives, so no two handles in it can have
  // the same value; the tests on distinct handles count on that.
  std::vector<std::unique_ptr<JUDPSocket>> openSockets(int count) {
    std::vector<std::unique_ptr<JUDPSocket>> sockets;
    for (int i = 0; i < count; ++i) sockets.push_back(std::make_unique<JUDPSocket>(nullptr, "udp"));
    return sockets;
  }
};

TEST_F(JSocketSetTest, HoldsUpTo64DistinctHandles) {
  const auto sockets = openSockets(65);
  JSocketSet set;
  // If the second add took a slot, the 64 slots would be full after 32 sockets and sockets[63]
  // would be missing.
  for (const auto& socket : sockets) {
    set.add(*socket);
    set.add(*socket);  // a second add changes nothing
  }
  EXPECT_EQ(64u, set.count());
  EXPECT_TRUE(set.contains(*sockets[63]));
  EXPECT_FALSE(set.contains(*sockets[64])) << "the 65th is ignored";

  set.remove(*sockets[1]);
  ASSERT_EQ(63u, set.count());
  EXPECT_EQ(sockets[0]->getHandle(), set.at(0));
  EXPECT_EQ(sockets[2]->getHandle(), set.at(1)) << "later handles move down";
  EXPECT_EQ(sockets[63]->getHandle(), set.at(62));
  // The removal freed one slot, so the handle that was ignored before now gets in.
  set.add(*sockets[64]);
  EXPECT_TRUE(set.contains(*sockets[64]));
  set.clear();
  EXPECT_EQ(0u, set.count());
}

TEST_F(JSocketSetTest, AWaitLeavesOnlyTheReadyHandles) {
  const auto sockets = openSockets(3);
  for (const auto& socket : sockets) socket->JSocket::bind(loopback(0));
  sockets[0]->sendTo("x", 1, 0, loopback(sockets[1]->getLocalPort()));
  JSocketSet readSet;
  for (const auto& socket : sockets) readSet.add(*socket);
  EXPECT_EQ(1, selectSockets(readSet, noSocketSet, noSocketSet, JTime::fromMilliseconds(kBoundMs)));
  ASSERT_EQ(1u, readSet.count());
  EXPECT_TRUE(readSet.contains(*sockets[1]));

  JSocketSet writeSet;
  writeSet.add(*sockets[2]);
  // The first wait cut readSet down to sockets[1], whose datagram is still unread. It counts as
  // readable and sockets[2] as writable, which makes 2. Since both are ready, the wait without a
  // limit returns at once.
  EXPECT_EQ(2, selectSockets(readSet, writeSet, noSocketSet, JTime::kMax)) << "no limit";
}

TEST_F(JSocketSetTest, NoReadySocketRaisesTimeout) {
  const auto sockets = openSockets(1);
  for (const JTime timeout : {JTime(0), JTime::fromMilliseconds(50)}) {
    SCOPED_TRACE(timeout.value);
    // A fresh set is needed for each time-out, because a wait that times out empties the set it
    // was given.
    JSocketSet readSet;
    readSet.add(*sockets[0]);
    expectTimeout(raisedBy([&] { selectSockets(readSet, noSocketSet, noSocketSet, timeout); }));
    EXPECT_EQ(0u, readSet.count());
  }
}

TEST_F(JSocketSetTest, AClosedHandleFailsTheWait) {
  const auto sockets = openSockets(1);
  JSocketSet readSet;
  readSet.add(*sockets[0]);
  // The set keeps the handle's value and does not learn of the close, so the wait meets a handle
  // that is no longer a socket.
  sockets[0]->close();
  expectSocketError(raisedBy([&] { selectSockets(readSet, noSocketSet, noSocketSet, JTime(0)); }), "select",
                    WSAENOTSOCK);
}

}  // namespace
