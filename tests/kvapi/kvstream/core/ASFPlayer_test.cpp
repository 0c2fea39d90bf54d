// The recorded-file player: ASF files written by the ASF writer played into the video and audio
// streams and read back frame by frame, pacing, stepping, seeking, the end of a file and its
// wraps, audio-only files, the text control, and files no reader takes.
#include "kvapi/kvstream/core/ASFPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kviofilters/WAVEIO/WAVEOutput.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/win32.h"
#include "tests/support/ASFTestFiles.h"
#include "tests/support/ThrownText.h"

namespace {

constexpr int kBoundMs = 5000;
constexpr int kQuietMs = 150;  // no frame within this after a step means none was sent

bool signalled(JFlag& flag, DWORD ms) { return WaitForSingleObject(flag.handle, ms) == WAIT_OBJECT_0; }

struct Got {
  uint32_t length;
  uint32_t number;
  uint64_t time;
  std::vector<uint8_t> payload;
  uint64_t at;  // JTime::preciseNow when read
};

// Reads one stream's frames in order, each wait bounded.
class Reader : public StreamClient {
 public:
  explicit Reader(JStream* stream, int boundMs = kBoundMs) {
    setTimeout(boundMs);
    int32_t position = -1;
    connect(stream, &position);
  }
  ~Reader() override { connect(nullptr, nullptr); }

  // The next frame, or false when none came within the bound.
  bool next(Got& out) {
    try {
      uint8_t* chunk = waitFrame(nullptr, nullptr, 0, 0);
      if (chunk == nullptr) return false;
      const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
      out = {header->getLength(), header->getNumber(), header->timestamp,
             std::vector<uint8_t>(header->payload(), header->payload() + header->getLength()),
             JTime::preciseNow().value};
      releaseFrame();
      return true;
    } catch (JError* error) {
      delete error;
      return false;
    }
  }
};

class ASFPlayerTest : public testing::Test {
 protected:
  // An ASF recording of `video` video frames and `audio` audio frames, 40 ms each, interleaved.
  std::string recording(int video, int audio) {
    frames = asftest::script(video, audio);
    const std::string path = dir.file("clip.asf");
    asftest::record(path, frames);
    return path;
  }
  // The script's frames of `stream` with their index in the whole script.
  std::vector<std::pair<size_t, asftest::Frame>> of(int stream) const {
    std::vector<std::pair<size_t, asftest::Frame>> out;
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i].stream == stream) out.emplace_back(i, frames[i]);
    return out;
  }
  static std::unique_ptr<ASFPlayer> open(const std::string& path, bool loop, bool signalWrap = false) {
    return std::make_unique<ASFPlayer>(new JFileSocket(path.c_str(), 0, true), loop, signalWrap);
  }

  asftest::ScratchDir dir;
  std::vector<asftest::Frame> frames;
};

TEST_F(ASFPlayerTest, PlaysEveryFrameIntoItsStreamAndPausesAtTheEnd) {
  auto player = open(recording(6, 6), false);
  ASSERT_NE(nullptr, player->camera());
  ASSERT_NE(nullptr, player->mike());
  EXPECT_FALSE(player->isPlaying()) << "a player starts paused";
  EXPECT_EQ(6, player->frameCount());
  EXPECT_DOUBLE_EQ(0.04, player->getFrameSeconds());
  EXPECT_NEAR(0.24, player->lengthSeconds(), 1e-9);
  EXPECT_EQ(5 * asftest::kFrameMicros, static_cast<uint64_t>(player->duration()));

  Reader video(player->camera());
  Reader audio(player->mike());
  player->play();
  // Read in the order written: each stream keeps only a few frames for a reader that lags.
  for (size_t index = 0; index < frames.size(); ++index) {
    const asftest::Frame& expected = frames[index];
    SCOPED_TRACE(testing::Message() << "stream " << expected.stream << " frame " << index);
    Got got;
    ASSERT_TRUE((expected.stream == 1 ? video : audio).next(got));
    EXPECT_EQ(expected.size, got.length);
    EXPECT_EQ(asftest::payloadOf(expected, index), got.payload);
    EXPECT_EQ(expected.time, got.time & ~FrameHeader::kTimestampFlag);
    EXPECT_EQ(expected.flags, got.number) << "the reader's header word";
  }
  EXPECT_TRUE(signalled(player->eofFlag, kBoundMs)) << "the end of a file that does not loop";
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(5, player->currentFrame());
  EXPECT_EQ(0, player->getStopState());
}

TEST_F(ASFPlayerTest, PacesOnTheVideoFrameDurationTimesTheSpeed) {
  const std::string path = recording(8, 8);
  for (double speed : {1.0, 2.0}) {
    SCOPED_TRACE(speed);
    auto player = open(path, false);
    Reader video(player->camera());
    // A reader's first read takes the newest frame, so a reader that first polls after the
    // second frame would start there: it holds the first frame, stepped out while paused, before
    // the play starts, and then comes a frame and a half late and still gets every frame.
    player->step();
    Got got;
    ASSERT_TRUE(video.next(got)) << "the stepped first frame";
    const uint64_t start = JTime::preciseNow().value;
    player->playAt(speed);
    EXPECT_DOUBLE_EQ(speed, player->speedFactor());
    Sleep(static_cast<DWORD>(1.5 * asftest::kFrameMicros / 1000 / speed));
    for (uint64_t n = 2; n <= 8; ++n) {
      ASSERT_TRUE(video.next(got)) << "frame " << n << ", player at " << player->currentFrame();
      EXPECT_GE(got.at - start, static_cast<uint64_t>((n - 2) * asftest::kFrameMicros / speed)) << "frame " << n;
    }
  }
}

TEST_F(ASFPlayerTest, APausedPlayerStepsAndSeeksOneFrameAtATime) {
  auto player = open(recording(6, 0), false);
  Reader video(player->camera(), kQuietMs);
  const auto script = of(1);
  Got got;
  EXPECT_FALSE(video.next(got)) << "paused: nothing is delivered";
  for (size_t n = 0; n < 3; ++n) {
    player->step();
    ASSERT_TRUE(video.next(got)) << "step " << n;
    EXPECT_EQ(asftest::payloadOf(script[n].second, script[n].first), got.payload);
    EXPECT_FALSE(video.next(got)) << "exactly one frame per step";
    EXPECT_EQ(static_cast<int32_t>(n), player->currentFrame());
  }
  player->seekFrame(0);
  ASSERT_TRUE(video.next(got));
  EXPECT_EQ(asftest::payloadOf(script[0].second, script[0].first), got.payload);
  EXPECT_EQ(0, player->currentFrame());
  EXPECT_FALSE(video.next(got));
  EXPECT_EQ(4, player->seekSeconds(0.17)) << "0.17 s at 40 ms a frame";
  ASSERT_TRUE(video.next(got));
  EXPECT_EQ(asftest::payloadOf(script[4].second, script[4].first), got.payload);
}

TEST_F(ASFPlayerTest, ALoopingFileWrapsSignallingEachWrapAndKeepsPlaying) {
  auto player = open(recording(3, 0), true, true);
  EXPECT_TRUE(player->isLooping());
  Reader video(player->camera());
  player->playAt(4.0);
  int wraps = 0;
  for (int n = 0; n < 200 && wraps < 2; ++n) {
    if (signalled(player->eofFlag, 20)) ++wraps;
  }
  EXPECT_EQ(2, wraps);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_LE(player->currentFrame(), 2) << "the frame count restarts at each wrap";
  Got got;
  EXPECT_TRUE(video.next(got));
}

TEST_F(ASFPlayerTest, AnAudioOnlyFilePacesOnItsAudioFrames) {
  const std::string path = dir.file("tone.wav");
  {
    WAVEOutput out(new JFileSocket(path.c_str(), 2, false), "tone");
    ASSERT_EQ(1, out.addStream(StreamInfo::fromWaveFormat(8000, 16, 1, 320)));
    out.begin(nullptr);
    const std::vector<uint8_t> samples(640 * 4, 0x11);
    out.writeSample(1, static_cast<uint32_t>(samples.size()), samples.data(), 0, 160, true, 0, 0);
  }
  auto player = open(path, false);
  EXPECT_EQ(nullptr, player->camera());
  ASSERT_NE(nullptr, player->mike());
  StreamInfo* info = player->mike()->getStreamInfo();
  EXPECT_DOUBLE_EQ(StreamInfo::frameDurationMs(info) * 0.001, player->getFrameSeconds());
  std::free(info);
  const int32_t count = player->frameCount();
  ASSERT_GT(count, 1) << "the audio frame count";
  Reader audio(player->mike());
  player->play();
  Got got;
  size_t bytes = 0;
  for (int32_t n = 0; n < count; ++n) {
    ASSERT_TRUE(audio.next(got)) << n;
    bytes += got.length;
  }
  EXPECT_EQ(640u * 4, bytes) << "every sample, paced on the audio frames";
  EXPECT_EQ(count - 1, player->currentFrame());
  EXPECT_TRUE(signalled(player->eofFlag, kBoundMs));
}

TEST_F(ASFPlayerTest, TextControlAnswersItsClassesAndPassesTheRestToTheParts) {
  auto player = open(recording(2, 2), false);
  char reply[64] = "";
  const struct {
    const char* command;
    int32_t result;
  } cases[] = {{"FileCam.any?", kVideoCtlUnknown},
               {"DoubleCam.any=1", kVideoCtlUnknown},
               {"FileCam?", kVideoCtlSyntax},
               {"JStream.queue?", kVideoCtlHandled},
               {"Other.thing?", kVideoCtlUnknown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.result, player->control(c.command, reply, sizeof reply));
  }
}

TEST_F(ASFPlayerTest, AFileNoReaderTakesIsRefused) {
  const std::string path = dir.file("noise.bin");
  asftest::writeBytes(path, std::vector<uint8_t>(256, 0x5A));
  EXPECT_EQ("unknown file type", thrownText([&] { open(path, false); }));
}

}  // namespace
