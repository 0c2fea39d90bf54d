// Tests of PredictiveNetBuffer: frames of 1 to 512 fragments, reordering, duplicates, lost and
// abandoned frames, the MTU, and the datagrams it must refuse without writing past its buffers.
#include "kvapi/kvstream/network/PredictiveNetBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "tests/peers/NetFrames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThrownText.h"

namespace {

using netframes::Datagram;

// Puts frames cut by netframes through a PredictiveNetBuffer without any socket and checks the
// assembled bytes, the counters and the log lines. Reassembly plays the part of the network read:
// it asks for a scatter list, copies the datagram into it and reports the size, in that order for
// each datagram. The buffer foresees which fragment comes next and has its place in the frame
// written directly, so the tests turn on wrong guesses: reordering, duplicates, an unknown MTU and
// sizes that do not fit.
constexpr uint32_t kCapacity = 131040;
// These bytes lie behind the capacity told to the buffer, so a write past the end changes them.
// The filler bytes used in the datagrams, 0x11 and 0x5A, differ from the guard byte.
constexpr uint32_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A reassembly buffer over frame data with guard bytes behind it, fed as readv would feed it.
class Reassembly {
 public:
  // The vector must keep its size from here on, as the buffer writes through the pointer it is
  // given. Only kCapacity is passed on; the guard stays unknown to it.
  Reassembly() : data(kCapacity + kGuard, kGuardByte) { buffer.setBuffer(data.data(), kCapacity, header, 40); }

  // Receives `datagram` into the prepared scatter list; true when a frame was completed.
  bool receive(const Datagram& datagram) {
    JSocket::Buffer list[PredictiveNetBuffer::kMaxScatter];
    int32_t count = 0;
    // The list has to be prepared anew for each datagram, because the place foreseen depends on
    // what has arrived so far.
    buffer.prepareReceive(list, &count);
    size_t at = 0;
    // Fills the pieces in turn and drops what does not fit, while addPacket below still learns the
    // full size of the datagram.
    for (int32_t i = 0; i < count && at < datagram.size(); ++i) {
      const size_t take = std::min<size_t>(list[i].length, datagram.size() - at);
      std::memcpy(list[i].data, datagram.data() + at, take);
      at += take;
    }
    // Only the size is passed, since the bytes already lie where the list put them.
    return buffer.addPacket(static_cast<uint32_t>(datagram.size()));
  }
  // Receives each datagram; the number of completed frames.
  int receiveAll(const std::vector<Datagram>& datagrams) {
    int frames = 0;
    for (const Datagram& datagram : datagrams) frames += receive(datagram) ? 1 : 0;
    return frames;
  }

  // The frame number is the second 32-bit word of the header. It is checked along with the data,
  // so a header left over from another frame is noticed.
  bool frameIs(uint32_t number, uint32_t dataLength) const {
    uint32_t headerNumber;
    std::memcpy(&headerNumber, header + 4, 4);
    return buffer.frameLength() == dataLength && headerNumber == number &&
           netframes::intactData(data.data(), buffer.frameLength(), number);
  }
  bool guardsIntact() const {
    return std::all_of(data.begin() + kCapacity, data.end(), [](uint8_t b) { return b == kGuardByte; });
  }

  PredictiveNetBuffer buffer;
  std::vector<uint8_t> data;
  uint8_t header[40] = {};
};

std::vector<Datagram> frame(uint32_t sequence, uint32_t dataLength, uint32_t mtu) {
  // The frame header takes 40 bytes and each datagram spends 12 on its packet header. 3000 bytes
  // at 1472 are thus 3040 bytes in pieces of 1460, which makes three.
  return netframes::fragment(sequence, netframes::videoHeader(sequence, 0), netframes::frameData(sequence, dataLength),
                             mtu);
}

TEST(PredictiveNetBuffer, AssemblesFramesOfOneTo512Fragments) {
  const struct {
    // The last case reaches the limit exactly: 45040 bytes in pieces of 88 need 512 fragments.
    uint32_t dataLength, mtu;
    size_t fragments;
  } cases[] = {{100, 1472, 1}, {1500, 1472, 2}, {3000, 1472, 3}, {30000, 1472, 21}, {45000, 100, 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataLength << " bytes in " << c.fragments << " fragments");
    Reassembly r;
    const std::vector<Datagram> datagrams = frame(1, c.dataLength, c.mtu);
    ASSERT_EQ(c.fragments, datagrams.size());
    // Three frames go through the same buffer, which shows that its state is ready again after a
    // completed frame.
    for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(1, r.receiveAll(frame(n, c.dataLength, c.mtu)));
    EXPECT_TRUE(r.frameIs(3, c.dataLength));
    EXPECT_EQ(3u, r.buffer.completedFrames());
    EXPECT_EQ(0u, r.buffer.ignoredPackets());
    EXPECT_EQ(c.fragments == 1 ? 0u : c.mtu, r.buffer.mtu()) << "one-fragment frames teach no MTU";
  }
}

TEST(PredictiveNetBuffer, ReorderedAndDuplicatedFragmentsGiveTheFrame) {
  ScopedLogCapture log;
  const std::vector<Datagram> f = frame(5, 3000, 1472);  // 3 fragments
  const std::vector<std::vector<int>> orders = {{0, 2, 1}, {2, 1, 0}, {1, 0, 2}, {0, 1, 1, 2}, {0, 0, 2, 2, 1}};
  for (const auto& order : orders) {
    SCOPED_TRACE(testing::PrintToString(order));
    Reassembly r;
    // Without this frame the order {2, 1, 0} could not work, as a last fragment is dropped while
    // the MTU is unknown.
    r.receiveAll(frame(4, 3000, 1472));  // the MTU is known, as in a running stream
    int completed = 0;
    for (int index : order) completed += r.receive(f[index]) ? 1 : 0;
    EXPECT_EQ(1, completed);
    EXPECT_TRUE(r.frameIs(5, 3000));
    // A frame needs three fragments, so {0, 0, 2, 2, 1} has 5 - 3 = 2 duplicates.
    EXPECT_EQ(order.size() - 3, r.buffer.ignoredPackets()) << "each duplicate is ignored";
  }
  EXPECT_FALSE(log->linesContaining("Ignoring packet: Duplicated fragment (0).").empty());
}

TEST(PredictiveNetBuffer, ANewerFrameAbandonsTheOneInProgress) {
  Reassembly r;
  r.receiveAll(frame(6, 3000, 1472));
  const std::vector<Datagram> seven = frame(7, 3000, 1472);
  r.receive(seven[0]);
  // Read while frame 7 is still in progress, so that the increase below is due to giving it up for
  // frame 8.
  const uint32_t droppedBefore = r.buffer.droppedFrames();
  EXPECT_EQ(1, r.receiveAll(frame(8, 3000, 1472)));
  EXPECT_TRUE(r.frameIs(8, 3000));
  EXPECT_EQ(droppedBefore + 1, r.buffer.droppedFrames());
  EXPECT_EQ(0, r.receiveAll({seven[1], seven[2]})) << "fragments of the older frame are refused";
}

TEST(PredictiveNetBuffer, TheLastFragmentFirstIsDroppedUntilTheMtuIsKnown) {
  ScopedLogCapture log;
  Reassembly r;
  const std::vector<Datagram> first = frame(1, 3000, 1472);
  // The last piece is short, 120 of 3040 bytes, so its size does not tell the MTU. Without that
  // its place in the frame, after 2 x 1460 bytes, cannot be worked out.
  EXPECT_FALSE(r.receive(first[2]));
  EXPECT_EQ(0u, r.buffer.mtu());
  EXPECT_EQ(1u, log->linesContaining("first packet ever received is last in frame MTU unknown").size());
  EXPECT_EQ(1, r.receiveAll(frame(2, 3000, 1472)));
  EXPECT_TRUE(r.frameIs(2, 3000));
}

TEST(PredictiveNetBuffer, RefusesMalformedDatagramsWithoutWritingPastItsBuffer) {
  // The datagram is taken by value, so the caller's copy stays whole. Word 0 is the sequence, word
  // 1 the fragment's index and word 2 the fragment count.
  const auto withWord = [](Datagram d, size_t word, uint32_t value) {
    std::memcpy(d.data() + 4 * word, &value, 4);
    return d;
  };
  Datagram huge = netframes::packet(3, 0, 1);
  huge.resize(65536, 0x11);
  Datagram bigFragment = frame(3, 3000, 1472)[1];
  // Index 200 of 300 is within the allowed counts, so only the check of the end position can
  // refuse it: 200 x 1460 is already 292000 bytes.
  bigFragment = withWord(withWord(bigFragment, 1, 200), 2, 300);  // ends past 131040 bytes
  const struct {
    const char* what;
    Datagram datagram;
    const char* line;
  } cases[] = {
      {"short header", Datagram(7, 0), "smaller than packet header: 7"},
      {"fragment 0 without frame header", withWord(netframes::packet(3, 0, 2), 0, 3),
       "Received frame smaller than frame header"},
      {"65536 bytes", huge, "bigger than MAX_PACKET_SIZE(65536)"},
      {"fragment count 0", withWord(frame(3, 3000, 1472)[1], 2, 0), "frameFragCount out of range (1-512): 0"},
      {"fragment count 513", withWord(frame(3, 3000, 1472)[1], 2, 513), "frameFragCount out of range (1-512): 513"},
      {"index not below count", withWord(frame(3, 3000, 1472)[1], 1, 3),
       "FragSeqNum larger than FragsPerFrame: 3 >= 3"},
      {"frame bigger than the buffer", bigFragment, "received frame bigger than buffer"},
      {"size against the MTU", frame(3, 3000, 1000)[0], "Ignoring Packet: MTU inconsistency. expected (1000 <= 1472)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each row makes sure that the expected line comes from this row's datagram.
    ScopedLogCapture log;
    Reassembly r;
    // Teaches the MTU of 1472 and makes frame 3 the next one, which the last row needs for its
    // size of 1000 to be inconsistent.
    r.receiveAll(frame(2, 3000, 1472));
    const uint32_t ignored = r.buffer.ignoredPackets();
    EXPECT_FALSE(r.receive(c.datagram));
    EXPECT_EQ(ignored + 1, r.buffer.ignoredPackets());
    EXPECT_FALSE(log->linesContaining(c.line).empty());
    EXPECT_TRUE(r.guardsIntact());
    // Uses the same sequence number as the refused datagram, so a refusal that left traces of
    // frame 3 behind would show here.
    EXPECT_EQ(1, r.receiveAll(frame(3, 3000, 1472))) << "the next frame is assembled";
    EXPECT_TRUE(r.frameIs(3, 3000));
  }
}

// A datagram longer than the MTU received while a later fragment is already in place must not
// overwrite that fragment through the predicted fragment's piece of the scatter list.
TEST(PredictiveNetBuffer, AnOversizedDatagramLeavesReceivedNeighboursIntact) {
  ScopedLogCapture log;
  Reassembly r;
  r.receiveAll(frame(4, 3000, 1472));  // the MTU is known and stable
  const std::vector<Datagram> f = frame(5, 6000, 1472);
  ASSERT_EQ(5u, f.size());
  // Fragment 1 is predicted next, fragment 2 has arrived.
  for (int index : {0, 2, 4}) EXPECT_FALSE(r.receive(f[index]));
  Datagram oversized = f[1];
  // The datagram becomes 1484 bytes long. Fragment 2 starts right where fragment 1 ends, so the 12
  // extra bytes would land on its beginning if they were written.
  oversized.resize(oversized.size() + 12, 0x5A);
  EXPECT_FALSE(r.receive(oversized));
  EXPECT_EQ(1u, r.buffer.ignoredPackets());
  // Fragment 1 is still accepted, since the refused datagram was not counted as received, and
  // fragment 3 then completes the frame.
  EXPECT_EQ(1, r.receiveAll({f[1], f[3]}));
  EXPECT_TRUE(r.frameIs(5, 6000));
}

TEST(PredictiveNetBuffer, DisconnectionPacketsAreNotFragments) {
  Reassembly r;
  EXPECT_FALSE(r.receive(netframes::packet(0xFFFFFFFFu, 1234, 0)));
  EXPECT_EQ(1u, r.buffer.ignoredPackets());
  // The packet counts as ignored, yet its header stays readable, so a caller can still find the
  // sequence and the identifier in it.
  EXPECT_EQ(0xFFFFFFFFu, r.buffer.packetHeader().sequence);
  EXPECT_EQ(1234u, r.buffer.packetHeader().fragment);
}

TEST(PredictiveNetBuffer, ReceivingWithoutABufferThrows) {
  PredictiveNetBuffer buffer;
  JSocket::Buffer list[PredictiveNetBuffer::kMaxScatter];
  int32_t count = 0;
  // No setBuffer has been called, so there is nowhere to receive into, and the failure comes when
  // the list is prepared, before any data could arrive.
  EXPECT_EQ("PredictiveNetBuffer: No buffer available.\n", thrownText([&] { buffer.prepareReceive(list, &count); }));
}

}  // namespace
