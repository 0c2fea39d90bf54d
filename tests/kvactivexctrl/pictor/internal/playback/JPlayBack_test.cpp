// Tests of the control's audio output: no sound card, attach and detach by source id, refused
// streams, and samples reaching the simulated speaker.
#include "kvactivexctrl/pictor/internal/playback/JPlayBack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/KVErrorCodes.h"
#include "kvapi/kvstream/core/SoftCam.h"
#include "platform/winmm/test_hooks.h"
#include "platform/winmm/wav_reader.h"
#include "tests/support/AudioStreams.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"

namespace {

// The lines logged by JPlayBack itself (its catch sites).
size_t caughtHere(const LogCapture& log) {
  size_t count = 0;
  for (const LoggedLine& line : log.lines()) count += line.file.ends_with("JPlayBack.cpp") ? 1 : 0;
  return count;
}

class JPlayBackTest : public testing::Test {
 protected:
  // The simulated wave devices are shared by the process, so each test starts from a reset state.
  void SetUp() override { kvtest::resetWaveDevices(); }
};

// Construction already tries to open the device, which accounts for the single logged failure.
// Later attempts through ensureReady fail silently, and the same object becomes usable once a
// device exists, without being built again.
TEST_F(JPlayBackTest, WithoutSoundOutputRefusesToPlayUntilADeviceAppears) {
  ScopedEnv noDevice("KV_WAVEOUT_DEVICES", "0");
  ScopedLogCapture log;
  JPlayBack playback;
  EXPECT_EQ(1u, caughtHere(*log)) << "the failed open is logged";
  FedAudioStream pcm(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 320, 8);
  EXPECT_EQ(KVERR_NOSOUNDCAPABILITITES, playback.play(3, &pcm));
  EXPECT_EQ(-1, playback.playingSourceId());
  EXPECT_EQ(0, playback.ensureReady());
  EXPECT_EQ(0, playback.ensureReady());
  EXPECT_EQ(1u, caughtHere(*log)) << "retries are quiet";
  EXPECT_EQ(-1, playback.stop());
  // Overrides the earlier setting of the same variable while both objects are alive, which makes
  // the device appear in mid-test.
  ScopedEnv oneDevice("KV_WAVEOUT_DEVICES", "1");
  EXPECT_EQ(1, playback.ensureReady());
  EXPECT_EQ(0, playback.play(3, &pcm));
  EXPECT_EQ(3, playback.stop());
}

TEST_F(JPlayBackTest, RecordsTheSourceItPlaysAndForgetsItOnStop) {
  JPlayBack playback;
  ASSERT_EQ(1, playback.ensureReady());
  FedAudioStream first(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 320, 8);
  // Both streams use frames of 20 ms: 160 mono samples of 2 bytes are 320 bytes at 8000 Hz, and
  // 441 stereo samples of 4 bytes are 1764 bytes at 22050 Hz.
  FedAudioStream second(StreamInfo::fromWaveFormat(22050, 16, 2, 441), 1764, 8);
  EXPECT_EQ(-1, playback.stop());  // idle
  EXPECT_EQ(-1, playback.playingSourceId());
  EXPECT_EQ(0, playback.play(7, &first));
  EXPECT_EQ(7, playback.playingSourceId());
  EXPECT_EQ(0, playback.play(9, &second));  // a new stream replaces the old one
  EXPECT_EQ(9, playback.playingSourceId());
  EXPECT_EQ(9, playback.stop());
  EXPECT_EQ(-1, playback.playingSourceId());
  EXPECT_EQ(-1, playback.stop());
}

TEST_F(JPlayBackTest, AVideoStreamIsRefusedAndTheRecordedSourceStays) {
  JPlayBack playback;
  FedAudioStream pcm(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 320, 8);
  SoftCam video(StreamInfo::fromVideoInfo(176, 144, 0, 1000, 0), 64, true);
  ASSERT_EQ(0, playback.play(4, &pcm));
  // The refused stream must not replace the running one, so the recorded id stays 4 and not 5.
  EXPECT_EQ(KVERR_ALREADYPLAYING, playback.play(5, &video));
  EXPECT_EQ(4, playback.playingSourceId());
  EXPECT_EQ(4, playback.stop());
}

TEST_F(JPlayBackTest, PlaysTheAttachedStreamOnTheSpeaker) {
  // The process id keeps test processes running at the same time from writing to one file.
  const std::string path =
      std::string(testing::TempDir()) + "playback-" + std::to_string(GetCurrentProcessId()) + ".wav";
  {
    // The variable is set before the playback object exists, and the scope destroys that object
    // before the file is read.
    ScopedEnv speaker("KV_WAVEOUT_FILE", path.c_str());
    JPlayBack playback;
    FedAudioStream pcm(StreamInfo::fromWaveFormat(8000, 16, 1, 160), 320, 16);
    ASSERT_EQ(0, playback.play(1, &pcm));
    const std::vector<int16_t> tone(160, 12000);
    for (uint32_t n = 0; n < 25; ++n) {  // half a second of 20 ms frames
      // The last argument advances by 20000 per frame, which is 20 ms in microseconds, and the
      // sleep feeds the frames at about the speed they are played.
      pcm.put(tone.data(), 320, n, n * 20000ull);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(1, playback.stop());
  }
  WavContents wav;
  ASSERT_TRUE(readWavFile(path, &wav));
  const auto* samples = reinterpret_cast<const int16_t*>(wav.data.data());
  size_t loud = 0;
  // The tone's level is 12000, so half of that separates it from silence. The 25 frames hold 4000
  // samples, and requiring just over 800 of them leaves room for sound lost at the start or end.
  for (size_t i = 0; i < wav.data.size() / 2; ++i) loud += samples[i] > 6000 || samples[i] < -6000 ? 1 : 0;
  EXPECT_GT(loud, 800u) << "of " << wav.data.size() / 2 << " samples";
  std::remove(path.c_str());
}

}  // namespace
