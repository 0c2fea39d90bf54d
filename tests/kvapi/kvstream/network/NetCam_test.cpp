// Tests of NetCam over a loopback UDP socket: frames and their stamps, loss counting, the end of
// a stream by flag, packet and time-out, the hold flag, the text control, the socket's end.
#include "kvapi/kvstream/network/NetCam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "kvapi/kvstream/base/InitialFrames.h"
#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "tests/support/NetTest.h"

namespace {

// Runs a NetCam against hand-made datagrams sent over loopback UDP and watches it from three
// sides: the frames a TestClient reads, the link losses reported, and the end of the receiver's
// thread. Each test calls start first, which builds the socket, the sender and the receiver and
// attaches the reader. Frames then go through netframes::fragment and the sender to the port the
// socket was given. TearDown takes things apart in the opposite direction, with the reader let go
// before the receiver is destroyed.
class NetCamTest : public NetTest {
 protected:
  // A receiver on a fresh loopback UDP socket, a reader attached to it, and a sender.
  void start(bool multicast, const uint32_t* initial = nullptr, uint32_t initialWords = 0) {
    // The bare pointer passes to the NetCam, which closes the socket when it is destroyed; the
    // fixture keeps only the port and the handle.
    auto* socket = new JUDPSocket(nullptr, "netcam-data");
    // Port 0 lets the system choose a free port, so the port can be read only after the bind.
    socket->JSocket::bind(loopbackAt(0));
    port = socket->getLocalPort();
    dataHandle = socket->getHandle();
    sender = std::make_unique<JUDPSocket>(nullptr, "netcam-sender");
    cam = std::make_unique<NetCam>(socket, initial, initialWords, &controller, multicast, &mask, "netcam");
    reader.connect(cam.get(), nullptr);
  }
  // The reader has to leave the stream before the stream is destroyed. Tests that have already
  // done both steps come through here again with an empty cam.
  void TearDown() override {
    reader.connect(nullptr, nullptr);
    cam.reset();
    sender.reset();
    NetTest::TearDown();
  }

  // With the default 3000 bytes a frame makes three datagrams of at most 1472 bytes, so one send
  // never completes it.
  void sendFrame(uint32_t number, uint32_t flags = 0, uint32_t dataLength = 3000) {
    for (const auto& datagram : netframes::fragment(number, netframes::videoHeader(number, flags),
                                                    netframes::frameData(number, dataLength), 1472))
      send(datagram);
  }
  void send(const netframes::Datagram& datagram) {
    sender->sendTo(datagram.data(), static_cast<int32_t>(datagram.size()), 0, loopbackAt(port));
  }
  int32_t control(const char* command, char* reply = nullptr, int32_t size = 0) {
    return cam->control(command, reply, size);
  }
  // The thread has left its loop (the receiver's JThread handle is closed once it has).
  bool stopped() {
    // isFinished answers true once only, so stopped can succeed once for each receiver.
    return eventually([&] { return cam->JThread::isFinished(); });
  }

  // The receiver is given the addresses of mask and controller. Both are declared before cam, so
  // they are destroyed after it.
  uint32_t mask = 0;
  JRPCClient controller{"127.0.0.1", 9, 100, 100, false, false, 0, 0, false, true, nullptr, "netcam-controller"};
  std::unique_ptr<JUDPSocket> sender;
  std::unique_ptr<NetCam> cam;
  TestClient reader;
  uint16_t port = 0;
  // Kept as a plain value, so that it can still be queried after the receiver is gone.
  SOCKET dataHandle = INVALID_SOCKET;
};

TEST_F(NetCamTest, PublishesTheInitialFrameThenEachFrameWithTheSendersStamps) {
  start(false, initialFrame625.data(), kInitialFrame625Words);
  std::optional<ReadFrame> first = readFrame(reader);
  ASSERT_TRUE(first);
  EXPECT_EQ(0u, first->chunkNumber);
  EXPECT_EQ(0u, first->timestamp);
  EXPECT_EQ(kInitialFrame625Words * 4, first->length);

  // The gap from 11 to 14 stands for frames 12 and 13. That gives a loss count of 2 and a frame
  // count of 3 + 2 = 5; neither the initial frame nor the numbers below 10 are counted.
  for (uint32_t number : {10u, 11u, 14u}) {
    sendFrame(number);
    std::optional<ReadFrame> frame = readFrame(reader);
    ASSERT_TRUE(frame) << number;
    EXPECT_TRUE(frame->intact);
    EXPECT_EQ(number, frame->dataNumber);
    EXPECT_EQ(netframes::chunkNumberOf(number), frame->chunkNumber);
    EXPECT_EQ(netframes::timestampOf(number), frame->timestamp);
    EXPECT_EQ(3000u, frame->length);
  }
  EXPECT_EQ(2u, cam->lossCount());
  EXPECT_EQ(5u, cam->frameCount()) << "received plus lost";
  EXPECT_EQ(14u, cam->lastFrameHeaderWord(kVideoHeaderNumber));

  reader.connect(nullptr, nullptr);
  cam.reset();
  int type = 0;
  int length = sizeof type;
  // Asking for an option of a closed handle fails, which shows that destroying the receiver has
  // closed its socket.
  EXPECT_EQ(SOCKET_ERROR, getsockopt(dataHandle, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length))
      << "the data socket is closed";
}

TEST_F(NetCamTest, TheDisconnectFlagEndsTheStreamAndReportsTheLossOnce) {
  start(false);
  sendFrame(1);
  ASSERT_TRUE(readFrame(reader));
  sendFrame(2, SVIDEOFRAMEHEADER_FLAGS_DISCONNECT);
  ASSERT_TRUE(stopped());
  sendFrame(3);
  // The reader has taken frame 1 only, so an empty read here covers the flagged frame 2 as well as
  // frame 3.
  EXPECT_FALSE(readFrame(reader, 200)) << "nothing is published after the flag";
  EXPECT_EQ(1u, linkLossReports());
}

TEST_F(NetCamTest, ADisconnectionPacketEndsTheStreamAndOnlyAnUnaskedOneIsReported) {
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked for" : "from the server alone");
    start(false);
    if (asked) cam->requestDisconnection();
    // The reports add up over both rounds, so only the increase is checked: one for the unasked
    // packet, none after requestDisconnection.
    const size_t before = linkLossReports();
    send(netframes::packet(kNetDisconnectionSequence, kNetNoDisconnectId, 0));
    ASSERT_TRUE(stopped());
    EXPECT_EQ(before + (asked ? 0 : 1), linkLossReports());
    reader.connect(nullptr, nullptr);
    cam.reset();
  }
}

TEST_F(NetCamTest, AMulticastReceiverStopsOnlyOnItsOwnIdentifier) {
  start(true);
  control("NetCam.timeout_ms=1000");
  cam->setDisconnectId(1234);
  // Neither a packet without an identifier, which ends the receiver in the test above, nor one
  // with another number may stop this one. Reading frame 1 afterwards proves that the thread still
  // runs.
  for (uint32_t foreign : {kNetNoDisconnectId, 99u}) send(netframes::packet(kNetDisconnectionSequence, foreign, 0));
  sendFrame(1);
  EXPECT_TRUE(readFrame(reader)) << "foreign disconnection packets are ignored";
  send(netframes::packet(kNetDisconnectionSequence, 1234, 0));
  ASSERT_TRUE(stopped());
  EXPECT_EQ(0u, linkLossReports());
}

TEST_F(NetCamTest, TheTextControlSetsTheReadTimeOut) {
  start(false);
  char reply[32] = {};
  EXPECT_EQ(0, control("NetCam.timeout_ms=300"));
  EXPECT_EQ(0, control("NetCam.timeout_ms?", reply, sizeof reply));
  EXPECT_STREQ("300", reply);
  EXPECT_EQ(kVideoCtlUnknown, control("NetCam.colour?", reply, sizeof reply));
  EXPECT_EQ(0, control("JStream.queue?", reply, sizeof reply)) << "other classes go to the stream";
  EXPECT_EQ(kVideoCtlSyntax, control("NetCam.timeout_ms", reply, sizeof reply));

  sendFrame(1);  // the read in progress still had the old time-out
  ASSERT_TRUE(readFrame(reader));
  // The clock starts after the frame has arrived, when the next read waits with the new 300 ms.
  const auto silent = std::chrono::steady_clock::now();
  ASSERT_TRUE(stopped());
  EXPECT_LT(std::chrono::steady_clock::now() - silent, std::chrono::seconds(3));
  EXPECT_EQ(1u, linkLossReports());
  EXPECT_EQ(1u, log->linesContaining("read time out").size());
}

TEST_F(NetCamTest, AHeldFrameIsNotPublishedAndSilenceIsToleratedUntilTheHoldEnds) {
  start(false);
  control("NetCam.timeout_ms=200");
  sendFrame(1);
  ASSERT_TRUE(readFrame(reader));
  sendFrame(2, kFrameFlagHold);
  // Waiting 700 ms lets several time-outs of 200 ms pass. Frame 2 stays unpublished for good, as
  // the next frame read is 3; that one carries no hold flag, so the silence after it ends the
  // stream.
  EXPECT_FALSE(readFrame(reader, 700));
  EXPECT_FALSE(cam->JThread::isFinished()) << "time-outs while holding are retried";
  EXPECT_EQ(0u, linkLossReports());
  sendFrame(3);
  std::optional<ReadFrame> frame = readFrame(reader);
  ASSERT_TRUE(frame);
  EXPECT_EQ(3u, frame->dataNumber);
  ASSERT_TRUE(stopped());
  EXPECT_EQ(1u, linkLossReports());
}

TEST_F(NetCamTest, TenSecondsWithoutACompleteFrameEndTheStream) {
  start(false);
  sendFrame(1);
  ASSERT_TRUE(readFrame(reader));
  const auto start = std::chrono::steady_clock::now();
  bool finished = false;  // isFinished answers true once only
  // The bound allows 78 rounds of 200 ms, about 15.6 s, which is beyond the 12 s limit checked
  // below; a receiver that never stops fails the test instead of hanging it.
  for (uint32_t number = 2; !(finished = cam->JThread::isFinished()) && number < 80; ++number) {
    // Only the first of three fragments is sent. The steady traffic keeps the read time-out away,
    // so that the limit on complete frames is what ends the stream.
    send(netframes::fragment(number, netframes::videoHeader(number, 0), netframes::frameData(number, 3000), 1472)[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // datagrams come, frames never complete
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(finished);
  EXPECT_GE(elapsed, std::chrono::seconds(10));
  EXPECT_LT(elapsed, std::chrono::seconds(12));
  EXPECT_EQ(1u, log->linesContaining("frame publish time out").size());
  EXPECT_EQ(1u, linkLossReports());
}

}  // namespace
