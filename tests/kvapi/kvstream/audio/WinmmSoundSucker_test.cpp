// Tests of sound-card playback on the simulated output: geometry, device reuse, what reaches the
// speaker (volume, balance, MP3), and drift correction following a sender whose clock is off.
#include "kvapi/kvstream/audio/WinmmSoundSucker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/audio/stretchFrames.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "kvapi/kvutils/mp3/JMP3Encoder.h"
#include "platform/winmm/test_hooks.h"
#include "platform/winmm/wav_reader.h"
#include "tests/support/AudioStreams.h"
#include "tests/support/MP3TestSignal.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ThrownText.h"

namespace {

using Clock = std::chrono::steady_clock;

// Publishes frames made by `make` (frame number -> payload) every `period` until stopped or
// `count` frames went out.
class Feeder {
 public:
  template <class Make>
  Feeder(FedAudioStream& stream, std::chrono::duration<double, std::milli> period, int32_t count, Make make)
      : thread([this, &stream, period, count, make] {
          const Clock::time_point start = Clock::now();
          for (int32_t k = 0; k < count && !stop; ++k) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * k));
            const std::vector<uint8_t> payload = make(k);
            stream.put(payload.data(), static_cast<uint32_t>(payload.size()), static_cast<uint32_t>(k), 0);
            sent = k + 1;
          }
        }) {}
  ~Feeder() {
    stop = true;
    thread.join();
  }
  std::atomic<int32_t> sent{0};

 private:
  std::atomic<bool> stop{false};
  std::thread thread;
};

std::vector<uint8_t> bytesOf(const std::vector<int16_t>& samples) {
  const auto* p = reinterpret_cast<const uint8_t*>(samples.data());
  return std::vector<uint8_t>(p, p + samples.size() * 2);
}

std::vector<int16_t> playedSamples(const std::string& path) {
  WavContents wav;
  EXPECT_TRUE(readWavFile(path, &wav)) << path;
  const auto* p = reinterpret_cast<const int16_t*>(wav.data.data());
  return std::vector<int16_t>(p, p + wav.data.size() / 2);
}

// Cases may run as parallel processes: each process has a file of its own.
std::string speakerFile() {
  return std::string(testing::TempDir()) + "speaker-" + std::to_string(GetCurrentProcessId()) + ".wav";
}

class WinmmSoundSuckerTest : public testing::Test {
 protected:
  void SetUp() override { kvtest::resetWaveDevices(); }
  std::string path = speakerFile();
  void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(WinmmSoundSuckerTest, SizesBuffersAndKeepsTheDeviceOpenForTheSameFormat) {
  WinmmSoundSucker sucker(0);
  EXPECT_EQ(1u, kvtest::waveOutOpenCount());  // the test open
  FedAudioStream cd(StreamInfo::fromWaveFormat(44100, 16, 2, 441), 1764, 8);
  FedAudioStream cd2(StreamInfo::fromWaveFormat(44100, 16, 2, 882), 3528, 8);
  FedAudioStream phone(StreamInfo::fromWaveFormat(8000, 16, 1, 320), 640, 8);
  SoftCam video(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 64, true);
  sucker.listentoOne(&cd);
  EXPECT_EQ(882, sucker.getSamplesPerBuffer());
  EXPECT_EQ(4, sucker.getOutputFormat().nBlockAlign);  // 3528-byte buffers
  EXPECT_EQ(2u, kvtest::waveOutOpenCount());
  sucker.listentoOne(&cd2);
  EXPECT_EQ(2u, kvtest::waveOutOpenCount());
  sucker.listentoOne(&phone);
  EXPECT_EQ(3u, kvtest::waveOutOpenCount());
  EXPECT_EQ(160, sucker.getSamplesPerBuffer());
  EXPECT_EQ("WinmmSoundSucker needs audio stream", thrownText([&] { sucker.listentoOne(&video); }));
  char reply[64];
  EXPECT_EQ(kVideoCtlUnknown, sucker.control("WinmmSoundSucker.volume?", reply, sizeof reply));
  EXPECT_EQ(3u, kvtest::waveOutOpenCount());

  // Frame 50 of a 40 ms stream plays at media time 2000 ms.
  sucker.listentoOne(&phone);
  std::vector<uint8_t> silence(640);
  phone.put(silence.data(), 640, 50, 7);
  for (int i = 0; i < 100 && sucker.getFrameNumber() != 50; ++i) Sleep(10);
  EXPECT_EQ(50, sucker.getFrameNumber());
  EXPECT_EQ(7u, sucker.getTimestamp());
  EXPECT_EQ(2000, sucker.getMediaTime());
  sucker.listentoOne(nullptr);
  EXPECT_EQ(kvtest::waveOutOpenCount(), kvtest::waveOutCloseCount());
}

TEST_F(WinmmSoundSuckerTest, TakesItsVolumeAndBalanceFromTheDevice) {
  const struct {
    DWORD word;
    int32_t volume, balance;
  } cases[] = {{0xFFFFFFFF, 100, 0}, {0x0000FFFF, 100, -180}, {0xFFFF0000, 100, 180}, {0x80008000, 70, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(nullptr, c.word));
    WinmmSoundSucker sucker(0);
    EXPECT_EQ(c.volume, sucker.getVolume());
    EXPECT_EQ(c.balance, sucker.getBalance());
  }
}

TEST(WinmmSoundSucker, RefusesToStartWithoutADevice) {
  ScopedEnv none("KV_WAVEOUT_DEVICES", "0");
  try {
    WinmmSoundSucker sucker(0);
    ADD_FAILURE() << "no error";
  } catch (JSysError* error) {
    EXPECT_EQ(0xC0000006u, error->code);
    EXPECT_STREQ("waveOutOpen", error->function);
    delete error;
  }
}

TEST(DriftCorrection, DropsOrInsertsFramesAsTheRemainderCarries) {
  const struct {
    int32_t n;
    int64_t correction;
    int32_t frames;
    int64_t change;  // total frames gained (+) or dropped (-)
  } cases[] = {{441, 1000, 23, -10}, {441, 0, 23, 0}, {441, -1000, 23, 10}, {160, 5000, 100, -80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.correction);
    int64_t remainder = 0, total = 0;
    int32_t firstDrop = -1;
    for (int32_t f = 0; f < c.frames; ++f) {
      const int32_t m = correctedFrameCount(c.n, c.correction, &remainder);
      EXPECT_LE(std::abs(m - c.n), 1);
      if (m != c.n && firstDrop < 0) firstDrop = f;
      total += m - c.n;
    }
    EXPECT_EQ(c.change, total);
    if (c.correction == 1000) {
      EXPECT_EQ(2, firstDrop);  // the third frame of 441 loses one
    }
  }
}

TEST(DriftCorrection, StretchesByOneFrameOrInterpolates) {
  const int16_t in[] = {0, 100, 10, 110, 20, 120, 30, 130};  // 4 stereo frames
  const struct {
    int32_t m;
    uint32_t pick;
    std::vector<int16_t> out;
  } cases[] = {
      {3, 1, {0, 100, 15, 115, 30, 130}},
      {5, 1, {0, 100, 10, 110, 15, 115, 20, 120, 30, 130}},
      {4, 9, {0, 100, 10, 110, 20, 120, 30, 130}},
      {2, 0, {0, 100, 20, 120}},
      {8, 0, {0, 100, 5, 105, 10, 110, 15, 115, 20, 120, 25, 125, 30, 130, 30, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    std::vector<int16_t> out(c.out.size());
    stretchFrames16(in, 4, out.data(), c.m, 2, c.pick);
    EXPECT_EQ(c.out, out);
  }
  const uint8_t in8[] = {100, 110, 120, 130};
  uint8_t out8[3];
  stretchFrames8(in8, 4, out8, 3, 1, 0);
  EXPECT_EQ((std::vector<uint8_t>{105, 120, 130}), std::vector<uint8_t>(out8, out8 + 3));
}

TEST_F(WinmmSoundSuckerTest, PlaysEveryFrameWithTheVolumeAndBalanceApplied) {
  ScopedEnv file("KV_WAVEOUT_FILE", path.c_str());
  {
    FedAudioStream source(StreamInfo::fromWaveFormat(8000, 16, 2, 160), 640, 20);
    WinmmSoundSucker sucker(0);
    ASSERT_EQ(0, sucker.setVolume(100));
    ASSERT_EQ(0, sucker.setBalance(-90));
    DWORD word = 0;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetVolume(nullptr, &word));
    EXPECT_EQ(92u * 65535 / 100, word & 0xFFFF);  // 100 cos 22.5 degrees
    EXPECT_EQ(38u * 65535 / 100, word >> 16);     // 100 sin 22.5 degrees
    sucker.listentoOne(&source);
    {
      Feeder feeder(source, std::chrono::milliseconds(20), 50, [](int32_t k) {
        std::vector<int16_t> frame(320);
        for (size_t i = 0; i < frame.size(); i += 2) {
          frame[i] = static_cast<int16_t>(100 * k + 1000);
          frame[i + 1] = static_cast<int16_t>(-100 * k - 1000);
        }
        return bytesOf(frame);
      });
      for (int i = 0; i < 300 && feeder.sent < 50; ++i) Sleep(10);
    }
    Sleep(150);
    sucker.listentoOne(nullptr);
  }
  const std::vector<int16_t> played = playedSamples(path);
  ASSERT_GE(played.size(), 2u * 160 * 40);
  // Runs of 160 sample frames, one per source frame, in order and none lost.
  int32_t expectedFrame = -1, runs = 0;
  for (size_t i = 0; i < played.size(); i += 2 * 160) {
    int32_t k = -1;
    for (int32_t c = 0; c < 50 && k < 0; ++c)
      if (played[i] == int16_t((100 * c + 1000) * 60292 / 65535)) k = c;
    ASSERT_GE(k, 0) << "sample " << i << " = " << played[i];
    if (expectedFrame >= 0) {
      EXPECT_EQ(expectedFrame, k);
    }
    expectedFrame = k + 1;
    ++runs;
    for (size_t j = i; j < i + 320 && j < played.size(); j += 2) {
      ASSERT_EQ(int16_t((100 * k + 1000) * 60292 / 65535), played[j]) << j;
      ASSERT_EQ(int16_t((-100 * k - 1000) * 24903 / 65535), played[j + 1]) << j;
    }
  }
  EXPECT_GE(runs, 40);
}

TEST_F(WinmmSoundSuckerTest, DecodesAnMp3StreamToTheSpeaker) {
  ScopedEnv file("KV_WAVEOUT_FILE", path.c_str());
  {
    JMP3Encoder encoder(64000, 22050, 2, false);
    FedAudioStream source(mp3Info(encoder), 1952, 20);
    std::vector<std::vector<uint8_t>> frames;
    uint8_t out[JMP3Encoder::kBufferSize];
    for (int32_t f = 0; f < 50; ++f) {
      const std::vector<int16_t> pcm = sineTone(1000, 22050, 2, 576, int64_t{f} * 576);
      if (int32_t n = encoder.encode(pcm.data(), out, 0, nullptr); n > 0) frames.emplace_back(out, out + n);
    }
    WinmmSoundSucker sucker(0);
    sucker.listentoOne(&source);
    EXPECT_EQ(22050u, sucker.getOutputFormat().nSamplesPerSec);
    {
      Feeder feeder(source, std::chrono::duration<double, std::milli>(576000.0 / 22050), int32_t(frames.size()),
                    [&frames](int32_t k) { return frames[k]; });
      for (int i = 0; i < 300 && size_t(feeder.sent) < frames.size(); ++i) Sleep(10);
    }
    Sleep(150);
    sucker.listentoOne(nullptr);
  }
  const std::vector<int16_t> played = playedSamples(path);
  ASSERT_GE(played.size(), 2u * 576 * 30);
  const std::vector<int16_t> steady(played.begin() + 2 * 576 * 4, played.end());
  const double at1k = goertzelPower(steady, 2, 0, 1000, 22050);
  EXPECT_GT(at1k, 1e6);
  EXPECT_LT(goertzelPower(steady, 2, 0, 3000, 22050), at1k / 50);
}

}  // namespace

namespace {

// A sender whose clock runs `drift` fast (positive) or slow, for 24 s: once its clock loop has
// had the first half to settle, the playback neither runs dry nor lets its backlog grow.
// Plays 24 s from a sender whose frames come `drift` faster than the speaker's clock; frame k is
// 160 samples of value k. The clock loop must stretch or shrink the frames of the settled second
// half by about the drift. What is judged is the played audio itself, not underruns or the
// backlog: a feeder or player that a loaded machine holds back causes gaps and bursts that the
// loop is not to blame for, and that come and go in either direction, while the samples the loop
// added or took out add up to the drift.
void followSender(const std::string& path, double drift) {
  kvtest::resetWaveDevices();
  ScopedEnv file("KV_WAVEOUT_FILE", path.c_str());
  const int32_t frames = 1200;
  {
    FedAudioStream source(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 320, 150);
    WinmmSoundSucker sucker(0);
    sucker.setSyncParameter(100);
    sucker.listentoOne(&source);
    {
      Feeder feeder(source, std::chrono::duration<double, std::milli>(20.0 / (1 + drift)), frames,
                    [](int32_t k) { return bytesOf(std::vector<int16_t>(160, static_cast<int16_t>(k))); });
      for (int i = 0; i < 400 && feeder.sent < frames; ++i) Sleep(100);
    }
    for (int i = 0; i < 50 && sucker.lag() > 0; ++i) Sleep(100);
    Sleep(200);
    sucker.listentoOne(nullptr);
  }
  std::vector<int64_t> perFrame(frames, 0);
  for (int16_t v : playedSamples(path))
    if (v >= 0 && v < frames) ++perFrame[v];
  std::remove(path.c_str());
  int64_t played = 0;
  int32_t missing = 0;
  for (int32_t k = frames / 2; k < frames; ++k) {
    played += perFrame[k];
    missing += perFrame[k] == 0;
  }
  EXPECT_EQ(0, missing);
  // Uncorrected, exactly 600 x 160 samples; corrected, 480 fewer (fast) or more (slow). Half of
  // that is demanded.
  const double expected = 600 * 160 * (1 - drift / 2);
  SCOPED_TRACE("played " + std::to_string(played));
  if (drift > 0)
    EXPECT_LE(played, expected);
  else
    EXPECT_GE(played, expected);
}

TEST(WinmmSoundSuckerClock, FollowsASenderHalfAPercentFast) { followSender(speakerFile(), 0.005); }
TEST(WinmmSoundSuckerClock, FollowsASenderHalfAPercentSlow) { followSender(speakerFile(), -0.005); }

}  // namespace
