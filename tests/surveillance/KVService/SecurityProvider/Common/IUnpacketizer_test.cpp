// Tests of IUnpacketizer over scripted datagrams: in-order reassembly, restarts on later frames,
// stray, lost, reordered, duplicated and truncated datagrams, stops, failed reads, and frames
// that outgrow the buffer (each case reads into a buffer of exactly the set-up capacity).
#include "surveillance/KVService/SecurityProvider/Common/IUnpacketizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/surveillance/KVService/SecurityProvider/Common/FrameBytes.h"
#include "tests/surveillance/KVService/SecurityProvider/Common/ScriptedSocket.h"

namespace {

using kvsec_provider::Buffer;
using kvsec_provider::IUnpacketizer;

// Written into the count before every call, so a test can tell a count that was left alone from
// one that was set. At 57005 it exceeds every frame size used here.
constexpr uint32_t kUntouched = 0xDEADu;

// An unpacketizer on a scripted socket with a frame buffer of exactly `capacity` bytes.
class IUnpacketizerTest : public testing::Test {
 protected:
  void SetUp() override { use(4096); }

  // May be called again within a test for another capacity. Buffer and set-up always change
  // together, so that the unpacketizer is never told of more room than there is.
  void use(int32_t capacity) {
    memory.assign(static_cast<size_t>(capacity), 0);
    unpacketizer.setup(&socket, capacity, 7, 250);
  }

  int32_t unpacketize(bool* stop = nullptr) {
    // The pointer is taken anew for each call, because use() may have moved the memory, and the
    // count is marked again.
    frame = {memory.data(), kUntouched};
    return unpacketizer.unpacketize(frame, stop);
  }

  std::vector<uint8_t> received(size_t count) const { return {memory.begin(), memory.begin() + count}; }

  // Declared before the unpacketizer, which keeps a pointer to it, so the socket is destroyed
  // after it.
  ScriptedSocket socket;
  IUnpacketizer unpacketizer;
  std::vector<uint8_t> memory;
  Buffer frame = {};
};

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(IUnpacketizerTest, ALaterFrameRestartsAndCompletesInOrder) {
  const auto a = frameBytes(100, 1), b = frameBytes(100, 2), c = frameBytes(30, 3);
  // Nothing has been received yet, so the current frame number is 0 and frame 5 counts as a later
  // frame that starts the gathering.
  socket.queue(datagram(5, 0, 3, a));
  socket.queue(datagram(5, 1, 3, b));
  socket.queue(datagram(5, 2, 3, c));
  EXPECT_EQ(230, unpacketize());
  EXPECT_EQ(230u, frame.count);
  EXPECT_EQ(joined({a, b, c}), received(230));
  EXPECT_EQ(5u, unpacketizer.getCurrentFrameNumber());
  // The first read may use the whole buffer. Once a frame has started, 32 bytes are held back and
  // the bytes gathered are taken off as well: 4096 - 32 - 100 = 3964, then 3864.
  EXPECT_EQ((std::vector<int32_t>{4096, 4096 - 32 - 100, 4096 - 32 - 200}), socket.readSizes);
  // The timeout is set again before every read, so it limits the wait for each datagram, not for
  // the whole frame.
  EXPECT_EQ((std::vector<int32_t>{250, 250, 250}), socket.timeoutsSet);

  const auto d = frameBytes(50, 4);
  socket.queue(datagram(6, 0, 1, d));
  EXPECT_EQ(50, unpacketize()) << "the next frame in a second call";
  EXPECT_EQ(d, received(50));
}

TEST_F(IUnpacketizerTest, StrayDatagramsAreSkippedUpToTen) {
  const auto payload = frameBytes(40, 5);
  // This makes 5 the current frame. Frame 4 is then older, and the good datagram of frame 5 below
  // is no restart, which would count as a stray itself.
  socket.queue(datagram(5, 0, 1, payload));
  ASSERT_EQ(40, unpacketize());

  const struct {
    const char* what;
    std::vector<uint8_t> stray;
  } kinds[] = {
      {"older frame", datagram(4, 0, 1, payload)},
      {"index not below count", datagram(5, 3, 3, payload)},
      {"no fragments", datagram(5, 0, 0)},
      {"shorter than a header", {5, 0, 0, 0, 0}},
      {"empty", {}},
      {"disconnection packet", datagram(0xFFFFFFFFu, 7, 0)},
  };
  for (const auto& kind : kinds) {
    // Ten strays are tolerated within a call; the eleventh ends it.
    for (int strays : {10, 11}) {
      SCOPED_TRACE(testing::Message() << kind.what << " x" << strays);
      for (int i = 0; i < strays; ++i) socket.queue(kind.stray);
      socket.queue(datagram(5, 0, 1, payload));
      if (strays == 10) {
        EXPECT_EQ(40, unpacketize());
        EXPECT_EQ(payload, received(40));
      } else {
        // The call gave up at the eleventh stray, before reaching the good datagram, which is
        // still queued and would disturb the next kind if it were not taken here.
        EXPECT_EQ(-2, unpacketize());
        EXPECT_EQ(kUntouched, frame.count);
        ASSERT_EQ(1u, socket.left());
        unpacketize();  // takes the frame left over
      }
      // The disconnection packet is the critical kind: had its number 0xFFFFFFFF been taken as a
      // later frame, every real frame after it would look older and be dropped.
      EXPECT_EQ(5u, unpacketizer.getCurrentFrameNumber());
    }
  }
}

TEST_F(IUnpacketizerTest, ARestartCountsAsAStray) {
  for (int strays : {9, 10}) {
    SCOPED_TRACE(strays);
    // The reset puts the current frame number back to 0, so that frame 5 is a restart in the
    // second round too.
    unpacketizer.reset();
    unpacketizer.setup(&socket, 4096, 0, 250);
    // Index 1 is not below count 1, so this is a stray in the current frame 0.
    for (int i = 0; i < strays; ++i) socket.queue(datagram(0, 1, 1));
    socket.queue(datagram(5, 0, 1, frameBytes(8, 17)));
    // Nine strays and the restart make ten, which is still allowed; ten and the restart make
    // eleven, which gives -2.
    EXPECT_EQ(strays == 9 ? 8 : -2, unpacketize());
    EXPECT_EQ(5u, unpacketizer.getCurrentFrameNumber()) << "the restart stands either way";
    // Here the good datagram itself goes over the limit, so it has been read in both rounds and
    // nothing is left.
    EXPECT_EQ(0u, socket.left());
  }
}

TEST_F(IUnpacketizerTest, AFragmentOutOfOrderEndsTheCallWithWhatWasGathered) {
  const auto a = frameBytes(100, 6), b = frameBytes(70, 7);
  const struct {
    const char* what;
    // After fragment 0 only fragment 1 may follow. A 2 shows a gap and a 0 a repeat, and both end
    // the call.
    uint32_t second;
  } cases[] = {{"lost fragment 1", 2}, {"fragment 0 twice", 0}};
  uint32_t frameNumber = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    socket.queue(datagram(frameNumber, 0, 3, a));
    socket.queue(datagram(frameNumber, c.second, 3, b));
    // The result includes the fragment that broke the order, 100 + 70 = 170. A positive result
    // alone therefore does not mean a whole frame; the untouched count is what tells.
    EXPECT_EQ(170, unpacketize());
    EXPECT_EQ(kUntouched, frame.count);
    EXPECT_EQ(a, received(100));
    // A higher number lets the next case start with a restart instead of being taken as part of
    // the broken frame.
    ++frameNumber;
  }
}

TEST_F(IUnpacketizerTest, AFrameWhoseTailIsLostGivesWayToTheNextFrame) {
  const auto a = frameBytes(100, 8), b = frameBytes(60, 9), c = frameBytes(20, 10);
  // Frame 2 replaces the unfinished frame 1: its 60 bytes go to the start of the buffer, over the
  // 100 already there, and the result is 60 + 20 = 80.
  socket.queue(datagram(1, 0, 2, a));
  socket.queue(datagram(2, 0, 2, b));  // frame 1's last fragment never came
  socket.queue(datagram(1, 1, 2, a));  // late: now an older frame
  socket.queue(datagram(2, 1, 2, c));
  EXPECT_EQ(80, unpacketize());
  EXPECT_EQ(80u, frame.count);
  EXPECT_EQ(joined({b, c}), received(80));
}

TEST_F(IUnpacketizerTest, FramesLargerThanTheBufferFailWithoutOverrunningIt) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  use(100);  // a restart keeps 32 bytes back: 68 bytes of room for the frame
  // A second fragment that the buffer cannot take is truncated by the read, which fails.
  socket.queue(datagram(1, 0, 2, frameBytes(50, 11)));
  // After the first 50 bytes only 68 - 50 = 18 bytes of room are left for this payload of 50.
  socket.queue(datagram(1, 1, 2, frameBytes(50, 12)));
  EXPECT_EQ(-1, unpacketize());
  EXPECT_EQ(kUntouched, frame.count);

  // A first fragment past the reserve leaves no room at all: nothing more is read.
  socket.queue(datagram(2, 0, 2, frameBytes(80, 13)));
  // Cleared so that the check below sees only the reads made for frame 2.
  socket.readSizes.clear();
  EXPECT_EQ(-1, unpacketize());
  // The first read may fill all 100 bytes, so 80 bytes of payload arrive, but they exceed the 68
  // allowed. The call then fails without asking for a read of negative size.
  EXPECT_EQ((std::vector<int32_t>{100}), socket.readSizes);
  EXPECT_EQ(1u, capture->linesContaining("does not fit").size());
  // 68 bytes are the largest frame that fits: 100 - 32.
  socket.queue(datagram(3, 0, 1, frameBytes(68, 15)));
  EXPECT_EQ(68, unpacketize()) << "a frame that fits the room left still arrives";
  for (int32_t size : socket.readSizes) EXPECT_GT(size, 0);
}

TEST_F(IUnpacketizerTest, StopsAndFailedReads) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  bool stop = true;
  socket.queue(datagram(1, 0, 1, frameBytes(10, 16)));
  // The stop flag is looked at before the first read. It gives 0, which sets it apart from the -1
  // of a failure.
  EXPECT_EQ(0, unpacketize(&stop));
  EXPECT_EQ(kUntouched, frame.count);
  EXPECT_EQ(1u, socket.left()) << "a stop reads nothing";

  stop = false;
  // The datagram that the stopped call left in the queue is delivered now, so stopping loses
  // nothing.
  EXPECT_EQ(10, unpacketize(&stop));
  // The queue is empty, so the read fails. The error is logged once and turned into -1 instead of
  // reaching the caller.
  EXPECT_EQ(-1, unpacketize(&stop)) << "the read timed out";
  EXPECT_EQ(kUntouched, frame.count);
  EXPECT_EQ(1u, capture->linesContaining("Exception CATCH").size());

  unpacketizer.reset();
  EXPECT_EQ(nullptr, unpacketizer.getSocket());
  EXPECT_EQ(-1, unpacketizer.getCapacity());
  EXPECT_EQ(-1, unpacketizer.getSpare());
  EXPECT_EQ(-1, unpacketizer.getReadTimeoutMs());
  // The frame number goes back to 0, not -1, so that after the next setup any frame numbered above
  // 0 counts as later.
  EXPECT_EQ(0u, unpacketizer.getCurrentFrameNumber());
  EXPECT_EQ(-1, unpacketize()) << "without a socket";
}

}  // namespace
