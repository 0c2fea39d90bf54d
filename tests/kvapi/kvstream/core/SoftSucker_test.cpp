// Tests of the pulled video consumer: the type check on watchOne and the FrameProvider reads.
#include "kvapi/kvstream/core/SoftSucker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/ThrownText.h"

namespace {

// Checks SoftSucker both as a stream consumer and through its FrameProvider interface. The
// subclass opens up the descriptor and the client lock, which stays taken from a successful read
// until releaseFrame. The last test fixes what the FrameProvider base does by itself: its reads
// return null and the reserved call returns 0.
class TestSoftSucker : public SoftSucker {
 public:
  const StreamInfo* descriptor() const { return info; }
  // True when another thread can take the client lock, i.e. no frame is held.
  bool lockIsFree() {
    bool free = false;
    // The try runs on a second thread because the calling thread may be the one that holds the
    // lock. join comes before free is read, so the plain bool needs no protection.
    std::thread other([&] {
      free = clientLock.tryLock();
      if (free) clientLock.unlock();
    });
    other.join();
    return free;
  }
};

// The caller owns the result.
SoftCam* videoStream() { return new SoftCam(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 64, true); }

TEST(SoftSucker, WatchOneRefusesANonVideoStreamAndKeepsWatching) {
  std::unique_ptr<SoftCam> video(videoStream());
  SoftCam audio(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 640, true);
  // Has no descriptor at all, which must be refused just like the wrong type.
  JStream bare(96, 2, false, 1, true);
  TestSoftSucker sucker;
  sucker.watchOne(video.get());
  ASSERT_EQ(video.get(), sucker.getStream());
  // The pointer itself is compared below, so a refused watchOne may not even replace the
  // descriptor by an equal one.
  const StreamInfo* kept = sucker.descriptor();
  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(176u, kept->video.vidx);

  for (JStream* wrong : {static_cast<JStream*>(&audio), &bare}) {
    EXPECT_EQ("watch needs video type", thrownText([&] { sucker.watchOne(wrong); }));
    EXPECT_EQ(video.get(), sucker.getStream());
    EXPECT_EQ(kept, sucker.descriptor());
  }
  sucker.watchOne(nullptr);
  EXPECT_EQ(nullptr, sucker.getStream());
  EXPECT_EQ(nullptr, sucker.descriptor());
}

TEST(SoftSucker, ProvidesFramesAndHoldsThemUntilReleased) {
  std::unique_ptr<SoftCam> cam(videoStream());
  TestSoftSucker sucker;
  sucker.watchOne(cam.get());
  // Calls go through the base class to show that SoftSucker overrides its reads.
  FrameProvider& provider = sucker;
  int32_t sequence = -1;

  EXPECT_EQ(nullptr, provider.getFrame(nullptr, &sequence, 0));
  EXPECT_TRUE(sucker.lockIsFree()) << "no frame: the lock is given back";

  for (uint32_t n = 0; n < 3; ++n) {
    test_frame::fill(cam->getWriteBuffer(), n, 16);
    // Frames 0, 1 and 2 get the tags 0x34, 0x12 and 0x34.
    cam->publish(1, n == 1 ? 0x12 : 0x34);
  }
  const uint8_t* frame = provider.getFrame(nullptr, &sequence, 0);
  ASSERT_NE(nullptr, frame);
  EXPECT_TRUE(test_frame::intact(frame, 2, 16)) << "the first read is the newest frame";
  EXPECT_FALSE(sucker.lockIsFree());
  provider.releaseFrame();
  EXPECT_TRUE(sucker.lockIsFree());

  test_frame::fill(cam->getWriteBuffer(), 3, 16);
  cam->publish(1, 0x12);
  // A frame matches when its tag and 0xF0 give 0x10: 0x12 does, 0x34 would give 0x30. Frame 1
  // matches too, but the earlier read is already past it, so frame 3 comes.
  frame = provider.waitFrameMasked(0xF0, 0x10, nullptr, &sequence);
  ASSERT_NE(nullptr, frame);
  EXPECT_TRUE(test_frame::intact(frame, 3, 16));
  provider.releaseFrame();
  // Frame 3 was the last match, so the read that does not wait gives null.
  EXPECT_EQ(nullptr, provider.getFrameMasked(0xF0, 0x10, nullptr, &sequence));

  std::atomic<bool> stop{true};
  // The stop flag is set beforehand, so the wait ends at once with null instead of a time-out
  // error.
  EXPECT_EQ(nullptr, provider.waitFrame(&stop, &sequence, 0));
  EXPECT_EQ(0, provider.reserved(1, 2));
}

TEST(FrameProvider, TheBaseProvidesNothing) {
  FrameProvider provider;
  int32_t sequence = -1;
  EXPECT_EQ(nullptr, provider.waitFrame(nullptr, &sequence, 0));
  EXPECT_EQ(nullptr, provider.getFrame(nullptr, &sequence, 0));
  EXPECT_EQ(nullptr, provider.waitFrameMasked(1, 1, nullptr, &sequence));
  EXPECT_EQ(nullptr, provider.getFrameMasked(1, 1, nullptr, &sequence));
  EXPECT_EQ(0, provider.reserved(0, 0));
}

}  // namespace
