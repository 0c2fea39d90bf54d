// Tests of the audio consumer that copies frames out: type check, frame size, reads and stop.
#include "kvapi/kvstream/core/SoftSoundSucker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kvstream/core/StreamTest.h"
#include "tests/support/ThrownText.h"

namespace {

// Feeds SoftSoundSucker from an audio stream and checks that it refuses video, copies whole frames
// in order and gives up a read when told to stop. AudioStream provides the descriptor that the
// type check and the frame size depend on. The frames come from test_frame, whose contents follow
// from their number and length, so a copy can be compared byte by byte.
constexpr uint32_t kFrameBytes = 320;  // 160 samples of 16-bit mono

class AudioStream : public JStream {
 public:
  // Each chunk has room for one audio frame and its 32-byte header.
  AudioStream() : JStream(kFrameBytes + 32, 5, false, 1, true) {
    setStreamInfo(StreamInfo::fromWaveFormat(8000, 16, 1, 160));
  }
};

TEST(SoftSoundSucker, ListensOnlyToAudioAndKnowsItsFrameSize) {
  AudioStream audio;
  SoftCam video(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 64, true);
  SoftSoundSucker sucker;
  EXPECT_EQ("listento needs audio type", thrownText([&] { sucker.listentoOne(&video); }));
  EXPECT_EQ(nullptr, sucker.getStream());
  EXPECT_EQ(0u, sucker.getFrameSize());

  sucker.listentoOne(&audio);
  EXPECT_EQ(&audio, sucker.getStream());
  EXPECT_EQ(kFrameBytes, sucker.getFrameSize());
  // A refused stream must change nothing: the audio stream stays attached and the frame size stays
  // valid.
  EXPECT_EQ("listento needs audio type", thrownText([&] { sucker.listentoOne(&video); }));
  EXPECT_EQ(&audio, sucker.getStream());
  EXPECT_EQ(kFrameBytes, sucker.getFrameSize());
  sucker.listentoOne(nullptr);
  EXPECT_EQ(nullptr, sucker.getStream());
}

TEST(SoftSoundSucker, ReadAudioCopiesEachFrameInOrder) {
  AudioStream audio;
  SoftSoundSucker sucker;
  sucker.listentoOne(&audio);
  test_frame::publish(audio, 0, 8);  // the first read takes the newest frame
  // One byte more than a frame, filled with 0xEE, shows a write past the end.
  std::vector<uint8_t> out(kFrameBytes + 1, 0xEE);
  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const uint32_t length = n == 0 ? 8 : test_frame::lengthOf(n, kFrameBytes - 8);
    // Published just before its read, so each read finds exactly one new frame and the order is
    // certain.
    if (n > 0) test_frame::publish(audio, n, length);
    ASSERT_TRUE(sucker.readAudio(out.data()));
    uint8_t expected[kFrameBytes + 32];
    test_frame::fill(expected, n, length);
    // The copy holds the payload alone, so the comparison skips the 32 header bytes.
    EXPECT_EQ(0, std::memcmp(expected + 32, out.data(), length));
    EXPECT_EQ(0xEE, out[kFrameBytes]);
  }
}

TEST(SoftSoundSucker, StopEndsAReadBeforeAndWhileItWaits) {
  AudioStream audio;
  SoftSoundSucker sucker;
  sucker.listentoOne(&audio);
  uint8_t out[kFrameBytes];
  sucker.setStop(true);
  test_frame::publish(audio, 0, 8);
  EXPECT_FALSE(sucker.readAudio(out)) << "stopped before the call, even with a frame there";

  // A held frame keeps the client lock, so all reads run on one thread.
  sucker.setStop(false);
  std::promise<bool> first;
  // Starts as true, so that the false expected at the end must come from the second read.
  bool second = true;
  std::thread reader([&] {
    first.set_value(sucker.readAudio(out));
    second = sucker.readAudio(out);  // nothing new: it waits
  });
  // Waiting for the first result makes sure the stop cannot cut off the read of the waiting frame.
  // The second read then ends with false whether the stop comes before or during its wait.
  EXPECT_TRUE(first.get_future().get());
  sucker.setStop(true);
  reader.join();
  EXPECT_FALSE(second);
}

}  // namespace
