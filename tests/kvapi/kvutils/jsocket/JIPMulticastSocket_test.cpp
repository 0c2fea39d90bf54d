// Tests of JIPMulticastSocket: directions, the options of sender and receiver, a group on the
// loopback interface.
#include "kvapi/kvutils/jsocket/JIPMulticastSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "tests/support/SocketTest.h"

namespace {

class JIPMulticastSocketTest : public SocketTest {};

// Addresses starting with 239 are reserved for multicast within a limited scope. Port 0 lets the
// receiver's bind choose a free port.
JInetAddr group(uint16_t port) {
  JInetAddr address;
  address.setDotted("239.255.41.7", port);
  return address;
}

int32_t optionOf(JSocket& socket, int level, int name) {
  // The start value of -1 differs from both 0 and 1, so an option that was never filled in cannot
  // pass a check.
  int32_t value = -1;
  int length = sizeof value;
  socket.getOption(level, name, &value, &length);
  return value;
}

TEST_F(JIPMulticastSocketTest, ADirectionIsRequired) {
  JError* error = raisedBy([] { JIPMulticastSocket socket(group(0), false, false, loopback(0), nullptr, "ipmq"); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("specify sender or receiver or both for ip multicast socket", takeText(error));
}

TEST_F(JIPMulticastSocketTest, AReceiverGetsTheGroupsDatagramsAndTheSenderNot) {
  // Declared outside the try block so that it outlives it. The constructor raises an error where
  // the loopback interface has no multicast, and the test is then skipped.
  std::unique_ptr<JIPMulticastSocket> receiver;
  try {
    receiver = std::make_unique<JIPMulticastSocket>(group(0), false, true, loopback(0), &traceAll, "receiver");
  } catch (JError* error) {
    GTEST_SKIP() << "no multicast on the loopback interface here: " << takeText(error);
  }
  // The receiver was given port 0, so the sender has to be told the port that was really chosen.
  const uint16_t port = receiver->getLocalPort();
  JIPMulticastSocket sender(group(port), true, false, loopback(0), &traceAll, "sender");
  sender.setMulticastOptions(1);

  EXPECT_EQ(1, optionOf(*receiver, SOL_SOCKET, SO_REUSEADDR));
  EXPECT_EQ(1, optionOf(*receiver, IPPROTO_IP, IP_MULTICAST_LOOP)) << "a receiver keeps the loop-back";
  EXPECT_EQ(0, optionOf(sender, IPPROTO_IP, IP_MULTICAST_LOOP));
  EXPECT_EQ(1, optionOf(sender, IPPROTO_IP, IP_MULTICAST_TTL));

  ASSERT_EQ(5, sender.write("media", 5));
  receiver->setReadTimeout(kBoundMs);
  char data[16] = {};
  // recvFrom() hands back an address object that the caller must delete, hence the unique_ptr
  // below.
  JSockAddr* from = nullptr;
  EXPECT_EQ(5, receiver->recvFrom(data, sizeof data, 0, &from));
  const std::unique_ptr<JSockAddr> source(from);
  EXPECT_STREQ("media", data);
  EXPECT_EQ("127.0.0.1:" + std::to_string(sender.getLocalPort()), source->toString());

  // The receiver already has the datagram, so a short wait is enough to show that the sender does
  // not get its own.
  sender.setReadTimeout(100);
  expectTimeout(raisedBy([&] { sender.read(data, sizeof data); }));
}

}  // namespace
