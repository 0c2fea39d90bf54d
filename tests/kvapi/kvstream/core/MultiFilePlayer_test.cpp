// Tests of the multi-file player: pacing against a test clock at several rates and directions,
// the requests from another thread, the output frames and the end of a temporal stream.
#include "kvapi/kvstream/core/MultiFilePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kviofilters/GapFillers.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/ASFFileSucker.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/MultiFilePlayer_test_hooks.h"
#include "kvapi/kvstream/core/StreamClient.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PlayerRequestGate.h"
#include "tests/support/ScriptedInput.h"
#include "tests/support/ThrownText.h"

namespace {

using scripted::Frame;

// Drives a MultiFilePlayer from scripted input, or from a file just recorded, and checks which
// frames reach its output streams and when. The player reads its time from testClock, so media
// moves on when a test calls advance, not with real time. The fixture installs that clock, builds
// the player and attaches one OutputReader per output stream. Requests such as play, step and seek
// are carried out later on the player's own thread, so the tests wait for a frame or for the
// paused state, with a bound, before they check the result.
constexpr uint64_t kEpoch = 13000000000000000;  // a wall-clock time in 2013
std::atomic<uint64_t> clockNow{kEpoch};

// Each reading moves on by 1 us, so that no two readings are equal.
JTime testClock() { return JTime(clockNow.fetch_add(1) + 1); }

// A copy of one output frame, so it stays valid after the chunk is released. The member flags is
// filled from the header's number and key from the header's flag; the two words stay 0 when the
// payload is shorter than 8 bytes.
struct Written {
  uint64_t time;
  uint32_t flags;
  bool key;
  uint32_t length;
  uint32_t word0;
  uint32_t word1;
};

// Reads an output stream in order from the oldest frame it still holds.
class OutputReader : public StreamClient {
 public:
  explicit OutputReader(JStream* stream) {
    switchStream(stream, nullptr);
    // Bounds each wait, so a frame that never comes fails the test instead of hanging it.
    setTimeout(3000);
  }
  ~OutputReader() override { switchStream(nullptr, nullptr); }

  // The next frame, waiting at most the time-out; nothing when none came.
  std::optional<Written> next() {
    try {
      int32_t sequence = 0;
      // The frame has to be copied before releaseFrame, because the writer may reuse the chunk
      // once it is released.
      uint8_t* chunk = waitFrameMasked(nullptr, &sequence, 0, 0, 0);
      std::optional<Written> w = copy(chunk);
      releaseFrame();
      return w;
    } catch (JError* error) {
      // The error is thrown as a pointer and belongs to whoever catches it. A time-out thus turns
      // into an empty result.
      delete error;
      return std::nullopt;
    }
  }
  // The next frame if one is there now.
  std::optional<Written> poll() {
    // getFrameMasked does not wait, so the lock is taken by hand here. releaseFrame below gives it
    // back, also when there was no frame.
    lockFrame();
    uint8_t* chunk = getFrameMasked(nullptr, 0, 0, 0);
    std::optional<Written> w = chunk != nullptr ? copy(chunk) : std::nullopt;
    releaseFrame();
    return w;
  }

 private:
  static std::optional<Written> copy(const uint8_t* chunk) {
    const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
    Written w{header->getTimestamp(), header->getNumber(), header->getFlag(), header->getLength(), 0, 0};
    if (w.length >= 8) {
      std::memcpy(&w.word0, header->payload(), 4);
      std::memcpy(&w.word1, header->payload() + 4, 4);
    }
    return w;
  }
};

class MultiFilePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from the same time, and the clock is in place before a player exists that
    // could read it.
    clockNow = kEpoch;
    kvtest::setPlayerClock(testClock);
  }
  void TearDown() override {
    // The order matters: the readers detach from the output streams while the player still exists,
    // and the real clock comes back once no player thread is left to read the test clock.
    readers.clear();
    player.reset();
    kvtest::setPlayerClock(nullptr);
  }

  void make(std::vector<StreamInfo*> descriptors, std::vector<Frame> frames, bool loop = false) {
    // The fixture keeps a plain pointer to the input, which it never deletes, so that a test can
    // still set the input's gate after the player was built.
    reader = new scripted::Input(scripted::info("play", std::move(descriptors)), std::move(frames), loop);
    player = std::make_unique<MultiFilePlayer>(reader, false, nullptr);
    // Streams are numbered from 1, so stream n is read by readers[n - 1]; out() does the same
    // subtraction.
    for (int n = 1; n <= player->streamCount(); ++n)
      readers.push_back(std::make_unique<OutputReader>(player->outputStream(n)));
  }
  // Video of 25 frames per second, `count` frames.
  void makeVideo(int count, uint32_t codec = kCodecKvv1, uint32_t level = 0) {
    make({scripted::video(codec, 2500, kVideoFormatPalBghi, level)}, scripted::run(1, 0, 40000, count));
  }
  // Wakes nobody: the player thread sees the new time at its next clock reading.
  static void advance(uint64_t microseconds) { clockNow += microseconds; }
  OutputReader& out(int stream) { return *readers[stream - 1]; }
  uint64_t nextTime(int stream = 1) {
    const std::optional<Written> w = out(stream).next();
    EXPECT_TRUE(w.has_value());
    // Time 0 is a valid frame time, so a missing frame gives UINT64_MAX, which equals none of the
    // expected times.
    return w ? w->time : UINT64_MAX;
  }
  // Waits (bounded) until the player thread reports paused.
  bool becomesPaused() {
    // Up to 3000 sleeps of 1 ms, so about 3 s at least before it gives up. The state is read once
    // more for the result.
    for (int i = 0; i < 3000 && !player->isPaused(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return player->isPaused();
  }
  void seekPaused(uint64_t time) { player->seekToTimeStamp(JTime(time), JTime(), false, 1, 1, 0); }

  scripted::Input* reader = nullptr;
  std::unique_ptr<MultiFilePlayer> player;
  std::vector<std::unique_ptr<OutputReader>> readers;
};

TEST_F(MultiFilePlayerTest, NormalPlayWritesOneFramePerFrameDurationOverTheRate) {
  // The wall step is 40000 * denominator / numerator: 40000 at rate 1, 20000 at rate 2, and
  // 26666.7 at rate 3/2, rounded up so that the next frame is surely due after one step.
  const struct {
    int numerator;
    uint32_t denominator;
    uint64_t wallStep;
  } cases[] = {{1, 1, 40000}, {2, 1, 20000}, {3, 2, 26667}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numerator);
    makeVideo(12);
    EXPECT_TRUE(player->isPaused());
    player->play(false, c.numerator, c.denominator, 0);
    const std::optional<Written> first = out(1).next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(0u, first->time);
    EXPECT_TRUE(first->key);
    EXPECT_EQ(64u, first->length);
    EXPECT_FALSE(player->isPaused());
    for (uint64_t i = 1; i < 6; ++i) {
      // Polled before the clock is moved: a frame found here would have been written ahead of its
      // time.
      EXPECT_FALSE(out(1).poll().has_value()) << "frame " << i << " came early";
      advance(c.wallStep);
      EXPECT_EQ(i * 40000, nextTime());
    }
    // The last frame read is number 5, and 5 * 40000 = 200000.
    EXPECT_EQ(200000u, player->currentTime().value);
    // Called by hand so that the next case gets a new player and the starting time. TearDown also
    // copes with an empty fixture, as the framework calls it again after the last case.
    TearDown();
    SetUp();
  }
}

TEST_F(MultiFilePlayerTest, FastAndBackwardPlayJumpBySeeking) {
  makeVideo(40);
  player->play(false, 4, 1, 0);
  EXPECT_EQ(0u, nextTime());
  for (uint64_t i = 1; i < 5; ++i) {
    advance(20000);  // one display period at 50 Hz: 80 ms of media at rate 4
    // 20000 us of wall time at rate 4 is 80000 us of media, two frame durations, so every second
    // frame is left out.
    EXPECT_EQ(i * 80000, nextTime());
  }
  player->pause();
  // pause() only queues the request. The seek below relies on a paused player, so the test waits
  // until the pause was carried out.
  ASSERT_TRUE(becomesPaused());

  // Frame 20 of 40, which leaves enough frames before it for the backward play.
  seekPaused(800000);  // paused: the target frame is written at once
  EXPECT_EQ(800000u, nextTime());
  EXPECT_TRUE(player->isPaused());
  player->play(false, -1, 1, 0);
  // The starting frame is taken as it comes; the test fixes only the distance of 40 ms from each
  // frame to the one before it.
  const uint64_t start = nextTime();  // the frame that was ready after the seek
  for (uint64_t i = 1; i < 4; ++i) {
    advance(40000);
    EXPECT_EQ(start - i * 40000, nextTime());
  }
}

TEST_F(MultiFilePlayerTest, Play2HoldsTheFrameUntilItsStartOrCatchesUp) {
  makeVideo(60);
  seekPaused(0);
  EXPECT_EQ(0u, nextTime());
  // Frame 40 ms is due 100 ms from now.
  player->play2(JTime(40000), JTime(clockNow.load() + 100000), false, 1, 1, 0);
  // Half of the 100 ms have passed, so the frame must still be held back.
  advance(50000);
  // The media time of 10 s lies far past the 60 frames (2.4 s), so this request does not stop the
  // play.
  player->pause2(JTime(10000000), 0);  // a later request, so that the play2 was carried out
  EXPECT_FALSE(out(1).poll().has_value());
  advance(50000);
  EXPECT_EQ(40000u, nextTime());

  // Frame 80 ms was due a second ago: it is written at once, then the player jumps ahead.
  player->play2(JTime(80000), JTime(clockNow.load() - 1000000), false, 1, 1, 0);
  EXPECT_EQ(80000u, nextTime());
  advance(1);
  const uint64_t jumped = nextTime();
  // Media time 80 ms belonged to a moment 1 s ago, so the position due now is about 1080 ms. The
  // range around it leaves room for how the jump is rounded to a frame, and excludes 120 ms, the
  // next frame in order.
  EXPECT_GE(jumped, 1000000u);
  EXPECT_LE(jumped, 1200000u);
}

TEST_F(MultiFilePlayerTest, Pause2BehindSeeksBackAndPause2AheadStopsBeforeTheSample) {
  makeVideo(30);
  player->play(false, 1, 1, 0);
  // Reads the frames of 0 to 200 ms and moves the clock one frame further after each, so that 240
  // ms is due next.
  for (int i = 0; i < 6; ++i) {
    nextTime();
    advance(40000);
  }
  EXPECT_EQ(240000u, nextTime());
  player->pause2(JTime(80000), 0);  // already passed
  // The position of 240 ms is past 80 ms, so the player seeks back and writes the target frame
  // before it pauses.
  EXPECT_EQ(80000u, nextTime());
  EXPECT_TRUE(becomesPaused());
  // Five frame durations go by while paused. They must not count: the step below gives 120 ms, the
  // frame after the seek target.
  advance(200000);
  player->step(0);
  EXPECT_EQ(120000u, nextTime());  // the step goes on from the seek target

  player->play(false, 1, 1, 0);
  EXPECT_EQ(160000u, nextTime());
  player->pause2(JTime(300000), 0);  // ahead: 320 ms is the first sample past it
  uint64_t last = 0;
  // The pause comes at a time the test does not know, so it moves the clock in single frames and
  // sleeps a little in real time to let the player thread keep up. Twenty rounds bound the loop.
  for (int i = 0; i < 20 && !player->isPaused(); ++i) {
    const std::optional<Written> w = out(1).poll();
    if (w) last = w->time;
    advance(40000);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  // Once paused, the frames not yet read are drained, so that last is truly the final one.
  ASSERT_TRUE(becomesPaused());
  while (const std::optional<Written> w = out(1).poll()) last = w->time;
  // 280 ms is not past the 300 ms asked for, while the next frame, 320 ms, is; so 280 ms is the
  // last one written.
  EXPECT_EQ(280000u, last);
  // Neither ten more frame durations nor a second pause may bring out the 320 ms frame.
  advance(400000);
  player->pause();
  EXPECT_FALSE(out(1).poll().has_value());
}

TEST_F(MultiFilePlayerTest, StepShowsOneFrameWhilePausedAndNothingWhilePlaying) {
  // Video every 40 ms and audio every 24 ms in one input, so the number of audio samples between
  // two video frames varies.
  make({scripted::video(), scripted::mp3()},
       scripted::merge(scripted::run(1, 0, 40000, 10), scripted::run(2, 0, 24000, 16, 48)));
  seekPaused(0);
  EXPECT_EQ(0u, nextTime(1));
  // Audio samples between the video frames are written as they come.
  std::vector<uint64_t> audio;
  // Empties the audio stream without waiting and keeps the times in order of arrival.
  const auto drainAudio = [&] {
    while (const std::optional<Written> w = out(2).poll()) audio.push_back(w->time);
  };
  drainAudio();
  for (uint64_t i = 1; i < 4; ++i) {
    player->step(1);
    // One step on the video stream brings exactly the next video frame, though the clock was not
    // moved at all.
    EXPECT_EQ(i * 40000, nextTime(1));
    EXPECT_TRUE(player->isPaused());
    drainAudio();
  }
  // The third step reaches video frame 120 ms, and the next one is at 160 ms. The multiples of 24
  // ms below that, 0 to 144, have been written, each once.
  EXPECT_EQ((std::vector<uint64_t>{0, 24000, 48000, 72000, 96000, 120000, 144000}), audio);

  player->play(false, 1, 1, 1);
  EXPECT_EQ(160000u, nextTime(1));
  // The clock stands still, so the frame of 200 ms is not due and could come only from this step,
  // which must do nothing during play.
  player->step(1);
  player->pause();
  ASSERT_TRUE(becomesPaused());
  EXPECT_FALSE(out(1).poll().has_value());
}

TEST_F(MultiFilePlayerTest, RequestsAreRefusedWhenTheRateIsZeroOrTheQueueIsFull) {
  makeVideo(10);
  ScopedLogCapture quiet;
  // These errors reach the calling thread directly, before anything is queued. A zero numerator is
  // refused whatever the denominator.
  EXPECT_EQ("Playrate cannot be zero", thrownText([&] { player->play(false, 0, 5, 0); }));
  EXPECT_EQ("Playrate cannot be zero", thrownText([&] { player->seekToTimeStamp(JTime(), JTime(), false, 0, 1, 0); }));
  EXPECT_EQ("Playrate cannot be zero", thrownText([&] { player->play2(JTime(), JTime(), false, 0, 1, 0); }));
  // The input has one stream, so 2 is past the end and -1 is below the range. Other tests pass 0
  // with success.
  EXPECT_EQ("Unknown stream number", thrownText([&] { player->step(2); }));
  EXPECT_EQ("Unknown stream number", thrownText([&] { player->play(false, 1, 1, -1); }));

  scripted::Gate gate;
  gate.open = false;
  // Set before the seek is requested, so that the player thread meets the closed gate while it
  // carries out the seek.
  reader->gate = &gate;
  seekPaused(0);
  ASSERT_TRUE(gate.waitReached());  // the player thread is held inside the seek
  // The seek has already left the queue, so exactly kMaxPendingActions further requests fit and
  // the one after them is refused.
  for (int i = 0; i < MultiFilePlayer::kMaxPendingActions; ++i) player->pause();
  EXPECT_EQ("MultiFilePlayer action queue full", thrownText([&] { player->pause(); }));
  gate.release();
  // The held seek still completes and writes its frame after a request was refused.
  EXPECT_EQ(0u, nextTime());
}

TEST_F(MultiFilePlayerTest, TemporalStreamEndsWithReferenceFramesThenPauses) {
  makeVideo(4, scripted::kKvv2, 2);
  uint32_t numerator = 0, denominator = 0;
  player->getBufferDurationMs(0, &numerator, &denominator);
  // The duration comes as a fraction of milliseconds: 40 for one frame at 25 per second.
  EXPECT_EQ(40u, numerator / denominator);
  EXPECT_EQ("Unknown stream number", thrownText([&] { player->getBufferDurationMs(3, &numerator, &denominator); }));
  player->play(false, 1, 1, 0);
  for (uint64_t i = 0; i < 4; ++i) {
    EXPECT_EQ(i * 40000, nextTime());
    // Also moves past the last frame, so that the end of the input falls due.
    advance(40000);
  }
  for (int i = 0; i < 2; ++i) {
    const std::optional<Written> reference = out(1).next();
    ASSERT_TRUE(reference.has_value());
    // The two closing frames are fillers with time 0, told from real frame 0 by their fixed size
    // and their first word of all ones.
    EXPECT_EQ(0u, reference->time);
    EXPECT_EQ(kKeyFiller625Size, reference->length);
    EXPECT_EQ(0xFFFFFFFFu, reference->word0);
    EXPECT_EQ(0u, reference->word1);
  }
  EXPECT_TRUE(becomesPaused());
  EXPECT_FALSE(out(1).poll().has_value());
  // The position stays at the last real frame, 3 * 40000, although the fillers written after it
  // carry time 0.
  EXPECT_EQ(120000u, player->currentTime().value);
}

TEST_F(MultiFilePlayerTest, SeekOnTemporalStreamBringsTheDecoderUpToTheTarget) {
  // Key frames at indexes 3 and 7; temporal level 1. A seek to 160 ms starts at the key frame
  // of 120 ms, written only to bring the decoder up (bits 0 and 1 of its first word cleared),
  // then the decoder's one frame of delay, then the frame shown while paused.
  std::vector<Frame> frames = scripted::run(1, 0, 40000, 12);
  // i % 4 == 3 marks frames 3, 7 and 11. The target, frame 4 at 160 ms, is no key frame, so the
  // player has to start one frame earlier.
  for (size_t i = 0; i < frames.size(); ++i) frames[i].key = i % 4 == 3;
  make({scripted::video(scripted::kKvv2, 2500, kVideoFormatPalBghi, 1)}, frames);
  seekPaused(160000);
  // The first word of a scripted frame is its index. For frame 3, clearing the two low bits leaves
  // 0; frames 4 and 5 must come through unchanged, and 5 would turn into 4 if its bits were
  // cleared too.
  const struct {
    uint64_t time;
    uint32_t word0;
  } expected[] = {{120000, 3u & ~3u}, {160000, 4}, {200000, 5}};
  for (const auto& e : expected) {
    const std::optional<Written> w = out(1).next();
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(e.time, w->time);
    EXPECT_EQ(e.word0, w->word0);
  }
  EXPECT_TRUE(player->isPaused());
}

TEST_F(MultiFilePlayerTest, APlayWaitingForThePlayerThreadIsNoPauseWithNothingPending) {
  makeVideo(3);
  EXPECT_TRUE(player->isPausedWithNoRequestPending()) << "paused at first";
  PlayerRequestGate gate;
  gate.close();
  // With the gate closed the player thread cannot take the request, which holds the state between
  // asking for play and playing still for the checks.
  player->play(false, 1, 1, 0);
  ASSERT_TRUE(gate.reached(5000));
  // isPaused tells only what the player thread has done so far. A caller waiting for the end of
  // play would take this for the end, so the second query also looks at the queue.
  EXPECT_TRUE(player->isPaused()) << "the play is still queued";
  EXPECT_FALSE(player->isPausedWithNoRequestPending());
  gate.open();
  EXPECT_EQ(0u, nextTime());
  for (uint64_t i = 1; i < 3; ++i) {
    advance(40000);
    EXPECT_EQ(i * 40000, nextTime());
  }
  // Moves past the last of the three frames; the player then pauses by itself at the end of the
  // input.
  advance(40000);
  for (int i = 0; i < 3000 && !player->isPausedWithNoRequestPending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(player->isPausedWithNoRequestPending()) << "the end of the input";
}

TEST_F(MultiFilePlayerTest, LoopingReaderContinuesTheTimeLine) {
  make({scripted::video()}, scripted::run(1, 0, 40000, 3), true);
  player->play(false, 1, 1, 0);
  std::vector<uint64_t> times;
  times.push_back(nextTime());
  for (int i = 0; i < 6; ++i) {
    advance(40000);
    times.push_back(nextTime());
  }
  // Each repeat begins again at time 0 while the pacing goes on: one frame duration after the 80
  // ms frame comes frame 0, with no gap or burst.
  EXPECT_EQ((std::vector<uint64_t>{0, 40000, 80000, 0, 40000, 80000, 0}), times);
  EXPECT_FALSE(player->isPaused());
}

// The stream recorder writes an ASF file; the player plays it back frame by frame.
TEST_F(MultiFilePlayerTest, PlaysBackWhatTheRecorderWrote) {
  // A random number in the name keeps runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kv-play-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "take.asf").string();
  constexpr uint32_t kFrames = 12;
  {
    JStream source(4096, 64, false, 0, true);
    source.setStreamInfo(scripted::video());
    ASFFileSucker recorder(new JFileSocket(path.c_str(), 2, false), path.c_str(), "take");
    recorder.watch(&source, nullptr);
    for (uint32_t i = 0; i < kFrames; ++i) {
      auto* header = reinterpret_cast<FrameHeader*>(source.getWriteBuffer());
      header->setLength(96);
      header->setNumber(i + 1);
      // The recorded timestamps are wall-clock times 40 ms apart. Playback below counts from 0, so
      // they come back relative to the first frame.
      header->timestamp = kEpoch + 40000 * i;
      // 24 words of 4 bytes fill the 96 bytes. The value names both frame and word: frame 3 starts
      // with 3000, 3001.
      for (uint32_t w = 0; w < 24; ++w) {
        const uint32_t value = i * 1000 + w;
        std::memcpy(header->payload() + 4 * w, &value, 4);
      }
      source.publish(1, 0);
      // Waits until the recorder has counted the frame before the next is published, so none can
      // be overwritten unread and the file holds all twelve.
      for (int n = 0; n < 3000 && recorder.videoBytes() < 96.0 * (i + 1); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_EQ(96.0 * (i + 1), recorder.videoBytes());
    }
    // Detaches from the source first; the end of the block then destroys the recorder, before the
    // file is opened for reading.
    recorder.watch(nullptr, nullptr);
  }
  FileInput* input = FileInput::create(new JFileSocket(path.c_str(), 0, false), false);
  ASSERT_NE(nullptr, input);
  player = std::make_unique<MultiFilePlayer>(input, false, nullptr);
  ASSERT_EQ(1, player->streamCount());
  readers.push_back(std::make_unique<OutputReader>(player->videoOutputStream()));
  player->play(false, 1, 1, 0);
  for (uint32_t i = 0; i < kFrames; ++i) {
    const std::optional<Written> w = out(1).next();
    ASSERT_TRUE(w.has_value()) << i;
    EXPECT_EQ(i * 40000, w->time);
    // The number set at recording, i + 1, has to survive the way through the file.
    EXPECT_EQ(i + 1, w->flags);
    EXPECT_EQ(96u, w->length);
    EXPECT_EQ(i * 1000, w->word0);
    EXPECT_EQ(i * 1000 + 1, w->word1);
    advance(40000);
  }
  EXPECT_TRUE(becomesPaused());
  // Frame 5 of the file: the seek has to work after the end of the input was reached.
  seekPaused(200000);
  EXPECT_EQ(200000u, nextTime());
  // Reader and player go before the folder, because some systems do not remove a file that is
  // still open.
  readers.clear();
  player.reset();
  std::error_code ignored;
  // This overload reports through the error code and does not throw, so a failed removal does not
  // fail the test.
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
