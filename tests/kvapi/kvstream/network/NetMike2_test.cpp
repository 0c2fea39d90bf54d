// Tests of NetMike2 over a connected loopback UDP pair: frames in and out of order, the first
// frame's pause, stale datagrams, the hold and disconnect flags, silence.
#include "kvapi/kvstream/network/NetMike2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "kvapi/kvstream/network/NetDatagram.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/support/NetTest.h"

namespace {

// Feeds a NetMike2 with audio frames over two UDP sockets connected to each other and checks what
// a TestClient reads, whether the receiver's thread ends, and how many link losses are reported.
// SetUp builds the whole chain before each test, so a test only cuts frames with audioFrame, picks
// an order of the pieces for send, and reads. The receiver counts frames from 1, which is why the
// tests number theirs in sequence from there.
class NetMike2Test : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    sender = std::make_unique<JUDPSocket>(nullptr, "mike-sender");
    // Both sockets are bound before either is connected, because each needs the port the other was
    // given. Once connected, the sender can use write without an address.
    sender->JSocket::bind(loopbackAt(0));
    auto* socket = new JUDPSocket(nullptr, "mike-data");
    socket->JSocket::bind(loopbackAt(0));
    socket->connect(loopbackAt(sender->getLocalPort()));
    sender->connect(loopbackAt(socket->getLocalPort()));
    mike =
        std::make_unique<NetMike2>(socket, StreamInfo::fromWaveFormat(8000, 16, 1, 160), &controller, nullptr, "mike");
    reader.connect(mike.get(), nullptr);
  }
  // The reader leaves before the receiver it is attached to is destroyed, and the base class comes
  // last.
  void TearDown() override {
    reader.connect(nullptr, nullptr);
    mike.reset();
    sender.reset();
    NetTest::TearDown();
  }

  // The datagrams of audio frame `sequence`: 16-byte header and `dataLength` bytes in pieces.
  static std::vector<netframes::Datagram> audioFrame(uint32_t sequence, uint32_t flags = 0, uint32_t dataLength = 1000,
                                                     uint32_t mtu = 412) {
    // A packet header takes 12 bytes, so an mtu of 412 leaves 400 for content. The 16 + 1000 bytes
    // of a default frame therefore make three pieces of 400, 400 and 216.
    return netframes::fragment(sequence, netframes::audioHeader(sequence, flags),
                               netframes::frameData(sequence, dataLength), mtu);
  }
  void send(const std::vector<netframes::Datagram>& datagrams, const std::vector<int>& order = {}) {
    // An empty order sends the datagrams as they are, and the second loop then does nothing. A
    // given order lists indexes.
    if (order.empty())
      for (const auto& d : datagrams) sender->write(d.data(), static_cast<int32_t>(d.size()));
    for (int i : order) sender->write(datagrams[i].data(), static_cast<int32_t>(datagrams[i].size()));
  }
  bool stopped() {
    return eventually([&] { return mike->JThread::isFinished(); });
  }

  JRPCClient controller{"127.0.0.1", 9, 100, 100, false, false, 0, 0, false, true, nullptr, "mike-controller"};
  std::unique_ptr<JUDPSocket> sender;
  std::unique_ptr<NetMike2> mike;
  TestClient reader;
};

TEST_F(NetMike2Test, PublishesFramesInAndOutOfOrderIntact) {
  const struct {
    uint32_t sequence;
    std::vector<int> order;
  } cases[] = {{1, {0, 1, 2}}, {2, {1, 0, 2}}, {3, {2, 1, 0}}, {4, {0, 2, 1}}};
  // Each frame is read before the next is sent, so a failure belongs to one order. The third case
  // starts with the short last piece.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sequence);
    const std::vector<netframes::Datagram> frame = audioFrame(c.sequence);
    ASSERT_EQ(3u, frame.size());
    send(frame, c.order);
    std::optional<ReadFrame> read = readFrame(reader);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->intact) << "the audio data follow the 16-byte header in the sender's order";
    EXPECT_EQ(c.sequence, read->dataNumber);
    EXPECT_EQ(1000u, read->length);
    EXPECT_EQ(netframes::chunkNumberOf(c.sequence), read->chunkNumber);
    EXPECT_EQ(netframes::timestampOf(c.sequence), read->timestamp);
  }
  EXPECT_EQ(0u, linkLossReports());
}

TEST_F(NetMike2Test, AStaleDatagramEndsTheReceiverAfterElevenMismatches) {
  send(audioFrame(1));
  ASSERT_TRUE(readFrame(reader));
  const auto start = std::chrono::steady_clock::now();
  // Only one stale datagram is sent, so the eleven mismatches do not need eleven arrivals. At 20
  // ms each they take about 220 ms, just above the bound of 200 ms below.
  send({audioFrame(1)[0]});  // frame 1 again, while frame 2 is expected
  ASSERT_TRUE(stopped());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "a 20 ms pause per mismatch";
  EXPECT_EQ(1u, linkLossReports());
}

TEST_F(NetMike2Test, TheHoldFlagKeepsTheFrameBackAndToleratesSilence) {
  send(audioFrame(1, kFrameFlagHold));
  // The wait is longer than the 2 s of silence that would otherwise end the receiver, so the check
  // of isFinished after it means something.
  EXPECT_FALSE(readFrame(reader, 2600)) << "held, and a 2 s silence does not end the receiver";
  EXPECT_FALSE(mike->JThread::isFinished());
  send(audioFrame(2));
  std::optional<ReadFrame> read = readFrame(reader);
  ASSERT_TRUE(read);
  EXPECT_EQ(2u, read->dataNumber);
  EXPECT_TRUE(read->intact);
  ASSERT_TRUE(stopped()) << "silence after the hold ends the receiver";
  EXPECT_EQ(1u, linkLossReports());
}

TEST_F(NetMike2Test, TheDisconnectFlagEndsTheReceiverWithOneReport) {
  // The flag comes on the very first frame, which is not published either.
  send(audioFrame(1, SVIDEOFRAMEHEADER_FLAGS_DISCONNECT));
  ASSERT_TRUE(stopped());
  EXPECT_FALSE(readFrame(reader, 100));
  EXPECT_EQ(1u, linkLossReports());
}

TEST_F(NetMike2Test, ShortDatagramsAndFramesAreDropped) {
  // Five bytes cannot hold the 12-byte packet header. The frame after it is complete, but its 10
  // bytes are fewer than the 16 of an audio header. The first frame read must be number 2, so
  // neither has been published or has stopped the receiver.
  send({netframes::Datagram(5, 0x33)});
  send(netframes::fragment(1, {}, std::vector<uint8_t>(10, 1), 412));  // no room for the audio header
  send(audioFrame(2));
  std::optional<ReadFrame> read = readFrame(reader);
  ASSERT_TRUE(read);
  EXPECT_EQ(2u, read->dataNumber);
  EXPECT_TRUE(read->intact);
}

}  // namespace
