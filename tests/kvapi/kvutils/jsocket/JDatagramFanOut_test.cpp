// Tests of JDatagramFanOut: unicast destinations, the group once, removals, a failing send.
#include "kvapi/kvutils/jsocket/JDatagramFanOut.h"

#include <memory>
#include <vector>

#include "kvapi/kvutils/base/JUDPSocket.h"
#include "tests/support/SocketTest.h"

namespace {

// A receiver on 127.0.0.1 at an ephemeral port.
struct Receiver {
  Receiver() : socket(nullptr, "receiver") { socket.JSocket::bind(loopback(0)); }
  // The datagrams that arrive within `ms` of each other.
  int count(int ms = 300) {
    socket.setReadTimeout(ms);
    char data[64];
    int received = 0;
    while (tryRead(socket, data, sizeof data) > 0) ++received;
    return received;
  }
  JInetAddr* address() { return new JInetAddr(loopback(socket.getLocalPort())); }
  JUDPSocket socket;
};

class JDatagramFanOutTest : public SocketTest {};

// The group socket binds to 0.0.0.0, so a real multicast group would leave through the default
// interface; a loopback address stands in for the group here, as its sending socket treats any
// destination alike.
TEST_F(JDatagramFanOutTest, EveryUnicastDestinationAndTheGroupOnce) {
  Receiver group, first, second;
  const std::unique_ptr<JInetAddr> groupAddress(group.address());
  JDatagramFanOut fanOut(groupAddress.get());
  fanOut.add(group.address(), 1, true);
  fanOut.add(first.address(), 2, false);
  fanOut.add(group.address(), 3, true);
  fanOut.add(second.address(), 4, false);
  fanOut.send("frame", 5);
  EXPECT_EQ(1, group.count());
  EXPECT_EQ(1, first.count());
  EXPECT_EQ(1, second.count());

  fanOut.removeByAddress(*std::unique_ptr<JInetAddr>(first.address()));
  fanOut.send("frame", 5);
  EXPECT_EQ(0, first.count(100));
  EXPECT_EQ(1, second.count());
}

TEST_F(JDatagramFanOutTest, WithoutAGroupMulticastDestinationsAreSkipped) {
  Receiver unicast, skipped;
  JDatagramFanOut fanOut(nullptr);
  fanOut.add(skipped.address(), 1, true);
  fanOut.add(unicast.address(), 1, false);
  fanOut.send("x", 1);
  EXPECT_EQ(0, skipped.count(100));
  EXPECT_EQ(1, unicast.count());
}

TEST_F(JDatagramFanOutTest, RemoveByIdRemovesEveryDestinationOfTheId) {
  Receiver kept, gone;
  JDatagramFanOut fanOut(nullptr);
  for (int i = 0; i < 3; ++i) fanOut.add(gone.address(), 7, false);
  fanOut.add(kept.address(), 8, false);
  fanOut.removeById(7);
  fanOut.send("x", 1);
  EXPECT_EQ(0, gone.count(100));
  EXPECT_EQ(1, kept.count());
}

TEST_F(JDatagramFanOutTest, AFailingSendStopsThePayload) {
  Receiver before, after;
  JDatagramFanOut fanOut(nullptr);
  const uint8_t noFamily[16] = {7};
  fanOut.add(before.address(), 1, false);
  fanOut.add(new JSockAddr(noFamily, sizeof noFamily), 2, false);
  fanOut.add(after.address(), 3, false);
  JError* error = raisedBy([&] { fanOut.send("x", 1); });
  auto* sysError = dynamic_cast<JSysError*>(error);
  ASSERT_NE(nullptr, sysError);
  EXPECT_STREQ("sendto", sysError->function);
  delete error;
  EXPECT_EQ(1, before.count());
  EXPECT_EQ(0, after.count(100));
  fanOut.removeById(2);
  fanOut.send("x", 1);
  EXPECT_EQ(1, after.count()) << "the lock was released";
}

}  // namespace
