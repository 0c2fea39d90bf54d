// Tests of JUDPSocket: datagrams with their source, the connected form and its port search.
#include "kvapi/kvutils/base/JUDPSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSockAddr.h"
#include "tests/support/SocketTest.h"

namespace {

class JUDPSocketTest : public SocketTest {
 protected:
  // A socket bound to 127.0.0.1 at an ephemeral port, its reads bounded.
  static std::unique_ptr<JUDPSocket> boundToLoopback() {
    auto socket = std::make_unique<JUDPSocket>(nullptr, "udp");
    socket->JSocket::bind(loopback(0));
    socket->setReadTimeout(kBoundMs);
    return socket;
  }
};

TEST_F(JUDPSocketTest, ADatagramArrivesWithItsSource) {
  const auto sender = boundToLoopback();
  const auto receiver = boundToLoopback();
  EXPECT_EQ(5, sender->sendTo("hello", 5, 0, loopback(receiver->getLocalPort())));
  // The zeroed buffer leaves a null after the five bytes received, which the string comparison
  // below needs.
  char data[16] = {};
  JSockAddr* from = nullptr;
  EXPECT_EQ(5, receiver->recvFrom(data, sizeof data, 0, &from));
  // The caller owns the address that recvFrom stores, so it is wrapped before the first check that
  // can leave the test.
  const std::unique_ptr<JSockAddr> source(from);
  EXPECT_STREQ("hello", data);
  ASSERT_NE(nullptr, source);
  EXPECT_EQ("127.0.0.1:" + std::to_string(sender->getLocalPort()), source->toString());

  sender->sendTo("again", 5, 0, loopback(receiver->getLocalPort()));
  EXPECT_EQ(5, receiver->recvFrom(data, sizeof data, 0, nullptr)) << "no source asked for";
  // Both datagrams have been read by now, so the queue is empty and a zero timeout must end in the
  // timeout error.
  receiver->setReadTimeout(0);
  expectTimeout(raisedBy([&] { receiver->recvFrom(data, sizeof data, 0, nullptr); }));
}

TEST_F(JUDPSocketTest, TheConnectedFormSendsToItsPeer) {
  const auto receiver = boundToLoopback();
  JUDPSocket connected(loopback(receiver->getLocalPort()), 0, 0);
  EXPECT_NE(0, connected.getLocalPort()) << "the connect picked a port";
  EXPECT_EQ(4, connected.write("ping", 4));
  char data[8] = {};
  EXPECT_EQ(4, receiver->read(data, sizeof data));
  EXPECT_STREQ("ping", data);
}

// Ports held by bound sockets, so that the search finds them busy: `count` consecutive ones.
std::vector<std::unique_ptr<JUDPSocket>> busyPorts(int count) {
  // A failed attempt destroys `held` and so releases its ports before the next one starts
  // elsewhere. After 20 failures the caller gets an empty vector, which its size check reports.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::vector<std::unique_ptr<JUDPSocket>> held;
    held.push_back(std::make_unique<JUDPSocket>(0));
    const int first = held[0]->getLocalPort();
    try {
      for (int i = 1; i < count; ++i) held.push_back(std::make_unique<JUDPSocket>(first + i));
      return held;
    } catch (JError* error) {
      delete error;  // a neighbouring port is taken: start elsewhere
    }
  }
  return {};
}

TEST_F(JUDPSocketTest, ThePortSearchTakesTheFirstFreePortOfTheRange) {
  const auto peer = boundToLoopback();
  const auto busy = busyPorts(3);
  ASSERT_EQ(3u, busy.size());
  const int first = busy[0]->getLocalPort();
  const std::string failed = " ... FAILED (" + std::to_string(WSAEADDRINUSE) + ")\n";
  std::string expected;
  for (int i = 0; i < 3; ++i) expected += "Trying port " + std::to_string(first + i) + failed;

  testing::internal::CaptureStdout();
  JError* error = raisedBy([&] { JUDPSocket search(loopback(peer->getLocalPort()), first, first + 2); });
  EXPECT_EQ(expected, testing::internal::GetCapturedStdout());
  expectSocketError(error, "socket", WSAEADDRINUSE);

  testing::internal::CaptureStdout();
  // If first is 50000, ports 50001 and 50002 are held and must fail in that order, so the port
  // found is 50003 or later. Other programs may hold some of the ports up to 50012, which is why
  // the exact port is not checked.
  JUDPSocket search(loopback(peer->getLocalPort()), first + 1, first + 12);
  const std::string output = testing::internal::GetCapturedStdout();
  const int found = search.getLocalPort();
  EXPECT_GT(found, first + 2);
  EXPECT_EQ(0u, output.find("Trying port " + std::to_string(first + 1) + failed + "Trying port " +
                            std::to_string(first + 2) + failed));
  EXPECT_NE(std::string::npos, output.find("Trying port " + std::to_string(found) + " ... OK\n"));
}

}  // namespace
