// Tests of IPacketizer: set-up, overhead, the datagrams of frames of many sizes byte for byte,
// consumed entries, full gather lists, and failing writes.
#include "surveillance/KVService/SecurityProvider/Common/IPacketizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/kvutils/base/JError.h"
#include "tests/support/LogCapture.h"
#include "tests/surveillance/KVService/SecurityProvider/Common/FrameBytes.h"
#include "tests/surveillance/KVService/SecurityProvider/Common/RecordingSocket.h"

namespace {

using kvsec_provider::BufferList;
using kvsec_provider::IPacketizer;

// The header words of a recorded datagram.
uint32_t word(const std::vector<uint8_t>& datagram, int index) {
  // Words are little-endian and indexed in units of four bytes, so index 2 reads bytes 8 to 11.
  // There is no bounds check: the datagram must hold at least 4 * index + 4 bytes, which is why
  // callers look at the datagram count or size first.
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{datagram[4 * index + i]} << (8 * i);
  return value;
}

TEST(IPacketizer, SetupSizesTheGatherListAndResetClearsIt) {
  const struct {
    int32_t buffers;
    // The gather list has one slot more than the frame buffers asked for, and that slot carries
    // the datagram header. Requests below one are raised to one, so 0 and -4 both give 1 + 1 = 2
    // slots, while 5 gives 6.
    int32_t capacity;
  } cases[] = {{2, 3}, {1, 2}, {0, 2}, {-4, 2}, {5, 6}};
  RecordingSocket socket;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffers);
    IPacketizer packetizer;
    packetizer.setup(&socket, 1468, c.buffers);
    EXPECT_EQ(c.capacity, packetizer.getBuffers());
    EXPECT_EQ(1468, packetizer.getMtu());
    // The payload size is the MTU less the 12-byte header: 1468 - 12 = 1456.
    EXPECT_EQ(1456, packetizer.getPayloadSize());
    EXPECT_EQ(&socket, packetizer.getSocket());
    packetizer.reset();
    // After a reset the sizes read -1 rather than 0, so a packetizer that is not set up can be
    // told from one with an empty setting.
    EXPECT_EQ(nullptr, packetizer.getSocket());
    EXPECT_EQ(-1, packetizer.getMtu());
    EXPECT_EQ(-1, packetizer.getBuffers());
    EXPECT_EQ(-1, packetizer.getPayloadSize());
  }
}

TEST(IPacketizer, OverheadIsTwelveBytesPerDatagram) {
  const struct {
    // The overhead is 12 bytes for each started block of mtu - 12 payload bytes. At 1468, 1456
    // bytes fill one datagram and 1457 need two, giving 24; at 8192 the edge is 8180, so 8181 also
    // gives 24. An empty frame needs no datagram and costs nothing.
    int32_t frameBytes, mtu, overhead;
  } cases[] = {{3000, 1468, 36}, {1456, 1468, 12}, {1457, 1468, 24}, {1, 1468, 12},
               {0, 1468, 0},     {2076, 8192, 12}, {8181, 8192, 24}};
  IPacketizer packetizer;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameBytes << " at " << c.mtu);
    EXPECT_EQ(c.overhead, packetizer.overhead(c.frameBytes, c.mtu));
  }
  // An MTU of 12 is the edge: it holds the header and no payload, so no number of datagrams could
  // carry the 100 bytes.
  for (int32_t mtu : {12, 0}) {
    try {
      packetizer.overhead(100, mtu);
      ADD_FAILURE() << "no error at mtu " << mtu;
    } catch (JError* error) {
      // JError is thrown by pointer, so the handler owns it and has to delete it after reading its
      // text.
      char text[256];
      error->describe(text, sizeof text);
      EXPECT_STREQ("invalid mtu", text);
      delete error;
    }
  }
}

TEST(IPacketizer, ThreeThousandBytesMakeThreeDatagramsByteForByte) {
  RecordingSocket socket;
  IPacketizer packetizer;
  packetizer.setup(&socket, 1468, 2);
  std::vector<uint8_t> bytes = frameBytes(3000, 1);
  // The cut after 16 bytes makes two entries. The first datagram therefore gathers across entries:
  // 16 bytes from the first and 1440 from the second.
  BufferList frame = entriesOf(bytes, {16});  // the media header, then the payload
  EXPECT_EQ(3000, packetizer.packetize(frame));

  ASSERT_EQ(3u, socket.datagrams.size());
  // 3000 bytes split into two full payloads and the rest: 1456 + 1456 + 88.
  const size_t payloads[] = {1456, 1456, 88};
  size_t at = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The header is three little-endian words: frame number 0, the datagram's index, and the count
    // of 3, which is already right in the first datagram.
    std::vector<uint8_t> expected = {0, 0, 0, 0, static_cast<uint8_t>(i), 0, 0, 0, 3, 0, 0, 0};
    expected.insert(expected.end(), bytes.begin() + at, bytes.begin() + at + payloads[i]);
    EXPECT_EQ(expected, socket.datagrams[i]);
    at += payloads[i];
  }
  // The payload entry was split twice: it is left on the tail that the last datagram carried.
  EXPECT_EQ(bytes.data() + 2912, frame[1].pointer);
  EXPECT_EQ(88u, frame[1].count);

  std::vector<uint8_t> next = frameBytes(10, 2);
  // Each call needs freshly built entries, because the previous call consumed its own.
  BufferList second = entriesOf(next, {});
  EXPECT_EQ(10, packetizer.packetize(second));
  ASSERT_EQ(4u, socket.datagrams.size());
  EXPECT_EQ(1u, word(socket.datagrams[3], 0)) << "the next frame number";
  EXPECT_EQ(0u, word(socket.datagrams[3], 1));
  EXPECT_EQ(1u, word(socket.datagrams[3], 2));

  packetizer.setup(&socket, 1468, 2);
  BufferList again = entriesOf(next, {});
  packetizer.packetize(again);
  EXPECT_EQ(0u, word(socket.datagrams.back(), 0)) << "frame numbers restart at every setup";
}

// Every frame size and cut, at two MTUs and gather capacities: the datagrams carry the frame's
// bytes in order, none is larger than the MTU, all but the last are full where the gather list
// has room, and every one carries its index and the true datagram count.
TEST(IPacketizer, FramesOfManySizesBecomeConsistentDatagrams) {
  // The sizes lie on and around the multiples of both payload sizes, 100 bytes at MTU 112 and 1456
  // at MTU 1468, where a rounding mistake would add or lose a datagram.
  const std::vector<uint32_t> sizes = {1, 2, 99, 100, 101, 199, 200, 201, 1455, 1456, 1457, 2912, 2913, 3000, 9999};
  for (int32_t mtu : {112, 1468}) {
    // A setting of 2 leaves room for both parts of a cut frame in one datagram; 0 leaves room for
    // one part only.
    for (int32_t buffers : {2, 0}) {
      for (uint32_t size : sizes) {
        for (bool cut : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << "mtu=" << mtu << " buffers=" << buffers << " size=" << size << " cut=" << cut);
          RecordingSocket socket;
          IPacketizer packetizer;
          packetizer.setup(&socket, mtu, buffers);
          std::vector<uint8_t> bytes = frameBytes(size, size);
          BufferList frame = cut ? entriesOf(bytes, {16}) : entriesOf(bytes, {});
          ASSERT_EQ(static_cast<int32_t>(size), packetizer.packetize(frame));

          const size_t payload = static_cast<size_t>(mtu - 12);
          const size_t count = socket.datagrams.size();
          // A cut frame with a single frame slot is left out, since the short first entry ends its
          // datagram early. At MTU 112, 100 bytes cut after 16 go out as 16 and 84, two datagrams
          // where the formula gives one.
          if (!cut || buffers == 2) {
            // This is division rounded up: 101 bytes at a payload of 100 give (101 + 99) / 100 =
            // 2.
            EXPECT_EQ((size + payload - 1) / payload, count);
          }
          std::vector<uint8_t> joined;
          for (size_t i = 0; i < count; ++i) {
            const auto& d = socket.datagrams[i];
            // This has to be an ASSERT: the header words and the copy from offset 12 below would
            // run past a shorter datagram.
            ASSERT_GT(d.size(), 12u);
            ASSERT_LE(d.size(), static_cast<size_t>(mtu));
            // The packetizer is new in every case, so the frame number is 0 throughout.
            EXPECT_EQ(0u, word(d, 0));
            EXPECT_EQ(i, word(d, 1));
            EXPECT_EQ(count, word(d, 2));
            joined.insert(joined.end(), d.begin() + 12, d.end());
          }
          EXPECT_EQ(bytes, joined);
        }
      }
    }
  }
}

TEST(IPacketizer, AFullGatherListEndsTheDatagramAndTheCountSaysSo) {
  RecordingSocket socket;
  IPacketizer packetizer;
  packetizer.setup(&socket, 1468, 0);  // the header and one frame buffer per datagram
  std::vector<uint8_t> bytes = frameBytes(300, 3);
  // 300 bytes would fit one datagram of 1456, but the three entries of 100 need a slot each and
  // only one is free. The count must follow the slots as well as the bytes.
  BufferList frame = entriesOf(bytes, {100, 100});
  EXPECT_EQ(300, packetizer.packetize(frame));
  ASSERT_EQ(3u, socket.datagrams.size());
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(2, socket.slotCounts[i]);
    // 12 header bytes and one 100-byte entry.
    EXPECT_EQ(112u, socket.datagrams[i].size());
    EXPECT_EQ(i, word(socket.datagrams[i], 1));
    EXPECT_EQ(3u, word(socket.datagrams[i], 2)) << "a receiver must wait for all three";
  }
}

TEST(IPacketizer, EmptyFramesAndEmptyEntriesSendNothing) {
  RecordingSocket socket;
  IPacketizer packetizer;
  packetizer.setup(&socket, 1468, 2);
  BufferList none;
  EXPECT_EQ(0, packetizer.packetize(none));
  std::vector<uint8_t> bytes = frameBytes(1456, 4);
  // The entry of zero bytes comes after the datagram is exactly full. It must neither open a
  // second datagram nor raise the count in the first.
  BufferList exact = {{bytes.data(), 1456}, {bytes.data(), 0}};
  EXPECT_EQ(1456, packetizer.packetize(exact));
  ASSERT_EQ(1u, socket.datagrams.size()) << "an exactly full frame needs no second datagram";
  EXPECT_EQ(1u, word(socket.datagrams[0], 0)) << "the empty frame used up number 0";
  EXPECT_EQ(1u, word(socket.datagrams[0], 2));
}

TEST(IPacketizer, FailuresGiveMinusOneAndTheNextFrameGoesOn) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  RecordingSocket socket;
  IPacketizer packetizer;
  std::vector<uint8_t> bytes = frameBytes(2000, 5);
  // This call comes before any setup and must fail by its return value, without an error reaching
  // the caller.
  BufferList early = entriesOf(bytes, {});
  EXPECT_EQ(-1, packetizer.packetize(early)) << "not set up";

  packetizer.setup(&socket, 1468, 2);
  socket.failWrites = true;
  BufferList failing = entriesOf(bytes, {});
  EXPECT_EQ(-1, packetizer.packetize(failing));
  // The capture began before the first call, so this count covers everything logged since then,
  // the call before setup included.
  EXPECT_EQ(2u, capture->linesContaining("Exception CATCH").size());

  socket.failWrites = false;
  BufferList next = entriesOf(bytes, {});
  // 2000 bytes make two datagrams, 1456 and 544. The socket holding exactly two also shows that
  // nothing of the failed frame was recorded.
  EXPECT_EQ(2000, packetizer.packetize(next));
  ASSERT_EQ(2u, socket.datagrams.size());
  EXPECT_EQ(1u, word(socket.datagrams[0], 0)) << "the failed frame kept its number";
  EXPECT_EQ(0u, word(socket.datagrams[0], 1));

  // The MTU equals the header size, so the payload size is 0 and splitting the frame could never
  // advance.
  packetizer.setup(&socket, 12, 2);
  BufferList noPayload = entriesOf(bytes, {});
  EXPECT_EQ(-1, packetizer.packetize(noPayload)) << "an MTU without room for payload";
}

}  // namespace
