// Tests of the simulated wave output: real-time play-out, the WAV file of what was played, errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/kernel/systime.h"
#include "platform/kernel/thread.h"
#include "platform/winmm/mmsystem.h"
#include "platform/winmm/test_hooks.h"
#include "platform/winmm/wav_reader.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Plays known samples through the simulated output device and checks what comes back: timing,
// header flags, position, volume and error codes. A buffer goes through open, prepare, write,
// done, unprepare and close, and the tests also make some of these calls too early to see them
// refused. Device count and recording file come from KV_ environment variables set through
// ScopedEnv, and the kvtest hooks reset the devices and read their counters. The format below has
// 4-byte stereo frames, so 32000 bytes are one second.
const WAVEFORMATEX kStereo16{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};

// Cases may run as parallel processes: each process has a file of its own.
std::string tempPath(const char* name) {
  return std::string(testing::TempDir()) + name + "-" + std::to_string(GetCurrentProcessId()) + ".wav";
}

// Waits (at most 3 s) until `header` is done.
bool waitDone(WAVEHDR& header) {
  // 300 rounds of 10 ms give the 3 s. The flag is read once more after the loop, so a header that
  // finishes during the last sleep still counts.
  for (int i = 0; i < 300 && !waveHeaderDone(header); ++i) Sleep(10);
  return waveHeaderDone(header);
}

TEST(WaveOut, PlaysInRealTimeAndWritesWhatItPlayedWithTheVolume) {
  const std::string path = tempPath("played");
  // Set before the device is opened, so that the playback below is recorded in this file.
  ScopedEnv file("KV_WAVEOUT_FILE", path.c_str());
  kvtest::resetWaveDevices();
  HWAVEOUT out = nullptr;
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, WAVE_MAPPER, &kStereo16, 0, 0, CALLBACK_NULL));
  // The low word is the left volume and the high word the right: 0xFFFF is full, 0x8000 about
  // half.
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutSetVolume(out, 0x8000FFFF));  // right at half
  std::vector<int16_t> samples(2 * 800);                           // 100 ms
  // Left samples (even index) are positive and right ones negative, and the magnitude grows with
  // the index: 1000, -1001, 1002 and so on. A swapped channel or a shifted buffer therefore shows
  // up in the comparison at the end.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 2 ? -1000 - int(i) : 1000 + int(i));
  WAVEHDR headers[2] = {};
  for (int h = 0; h < 2; ++h) {
    // Each header covers 800 int16_t values, which are 1600 bytes, 400 frames or 50 ms; together
    // they cover the whole vector.
    headers[h].lpData = reinterpret_cast<LPSTR>(samples.data() + h * 800);
    headers[h].dwBufferLength = 1600;
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(out, &headers[h], sizeof(WAVEHDR)));
  }
  const DWORD start = GetTickCount();
  for (WAVEHDR& h : headers) ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, &h, sizeof h));
  // The second header is still queued, so it can be neither unprepared nor abandoned by closing.
  // The refused close must leave the handle usable, since the rest of the test goes on with it.
  EXPECT_EQ(WAVERR_STILLPLAYING, waveOutUnprepareHeader(out, &headers[1], sizeof(WAVEHDR)));
  EXPECT_EQ(WAVERR_STILLPLAYING, waveOutClose(out));
  ASSERT_TRUE(waitDone(headers[1]));
  // The unsigned difference stays right when the tick count wraps. The bound is 10 ms under the
  // real length to allow for coarse ticks.
  EXPECT_GE(GetTickCount() - start, 90u);  // 100 ms of audio
  MMTIME position{TIME_SAMPLES, {0}};
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetPosition(out, &position, sizeof position));
  // A sample here is a stereo frame: 1600 values make 800.
  EXPECT_EQ(800u, position.u.sample);
  for (WAVEHDR& h : headers) EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(out, &h, sizeof h));
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
  EXPECT_EQ(1u, kvtest::waveOutOpenCount());
  // waveOutClose was called twice, but the refused call must not be counted.
  EXPECT_EQ(1u, kvtest::waveOutCloseCount());

  WavContents wav;
  ASSERT_TRUE(readWavFile(path, &wav));
  EXPECT_EQ(8000u, wav.format.nSamplesPerSec);
  // 800 frames of 4 bytes: nothing is missing and no silence is added.
  ASSERT_EQ(3200u, wav.data.size());
  const auto* played = reinterpret_cast<const int16_t*>(wav.data.data());
  for (size_t i = 0; i < samples.size(); ++i)
    ASSERT_EQ(i % 2 ? samples[i] * 0x8000 / 0xFFFF : samples[i], played[i]) << i;
  std::remove(path.c_str());
}

TEST(WaveOut, ResetMarksQueuedHeadersDoneAndStarvingIsCounted) {
  kvtest::resetWaveDevices();
  HWAVEOUT out = nullptr;
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, 0, &kStereo16, 0, 0, CALLBACK_NULL));
  std::vector<uint8_t> audio(32000);  // one second
  WAVEHDR header{reinterpret_cast<LPSTR>(audio.data()), 32000, 0, 0, 0, 0, nullptr, 0};
  // The header's flags are still 0, so the write must be refused until waveOutPrepareHeader has
  // run.
  EXPECT_EQ(WAVERR_UNPREPARED, waveOutWrite(out, &header, sizeof header));
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutPrepareHeader(out, &header, sizeof header));
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, &header, sizeof header));
  // Only about 30 ms of the second can have played, so the reset below meets a buffer in progress.
  Sleep(30);
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutReset(out));
  EXPECT_TRUE(header.dwFlags & WHDR_DONE);
  MMTIME position{TIME_BYTES, {0}};
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetPosition(out, &position, sizeof position));
  // The reset also takes the position back to zero, and dropping the queue does not count as
  // starving.
  EXPECT_EQ(0u, position.u.cb);
  EXPECT_EQ(0u, kvtest::waveOutUnderruns(0));

  // The header is still prepared after the reset, so it is written again with just a shorter
  // length: 320 bytes are 80 frames. waitDone then relies on waveOutWrite clearing the WHDR_DONE
  // left by the reset.
  header.dwBufferLength = 320;  // 10 ms, then nothing
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutWrite(out, &header, sizeof header));
  ASSERT_TRUE(waitDone(header));
  // Leaves the open device with nothing queued, which must count as one underrun.
  Sleep(20);
  EXPECT_EQ(1u, kvtest::waveOutUnderruns(0));
  EXPECT_EQ(MMSYSERR_NOERROR, waveOutUnprepareHeader(out, &header, sizeof header));
  EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
}

TEST(WaveOut, RefusesBadDevicesFormatsAndHandles) {
  const WAVEFORMATEX float32{3, 2, 8000, 64000, 8, 32, 0};
  // Two 16-bit channels need a block of 4 bytes. Only the 3 is wrong here; the byte rate fits the
  // correct block size.
  const WAVEFORMATEX badAlign{WAVE_FORMAT_PCM, 2, 8000, 32000, 3, 16, 0};
  HWAVEOUT out = nullptr;
  // One device is expected by default, so 0 is the only valid index and 1 is the first bad one.
  EXPECT_EQ(MMSYSERR_BADDEVICEID, waveOutOpen(&out, 1, &kStereo16, 0, 0, CALLBACK_NULL));
  EXPECT_EQ(WAVERR_BADFORMAT, waveOutOpen(&out, 0, &float32, 0, 0, CALLBACK_NULL));
  EXPECT_EQ(WAVERR_BADFORMAT, waveOutOpen(&out, 0, &badAlign, 0, 0, CALLBACK_NULL));
  // A format query opens nothing, so it needs no place to store a handle.
  EXPECT_EQ(MMSYSERR_NOERROR, waveOutOpen(nullptr, 0, &kStereo16, 0, 0, WAVE_FORMAT_QUERY));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, waveOutClose(reinterpret_cast<HWAVEOUT>(uintptr_t{0x1234})));
  WAVEOUTCAPSA caps{};
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetDevCapsA(0, &caps, sizeof caps));
  EXPECT_TRUE(caps.dwSupport & WAVECAPS_LRVOLUME);
  EXPECT_EQ(2, caps.wChannels);
  {
    // The inner scope ends this setting before the next one begins. The count must follow the
    // variable on each call, as it changes within one process.
    ScopedEnv none("KV_WAVEOUT_DEVICES", "0");
    EXPECT_EQ(0u, waveOutGetNumDevs());
    EXPECT_EQ(MMSYSERR_NODRIVER, waveOutOpen(&out, WAVE_MAPPER, &kStereo16, 0, 0, CALLBACK_NULL));
  }
  ScopedEnv two("KV_WAVEOUT_DEVICES", "2");
  EXPECT_EQ(2u, waveOutGetNumDevs());
  // The same index was refused at the top, when there was only one device.
  ASSERT_EQ(MMSYSERR_NOERROR, waveOutOpen(&out, 1, &kStereo16, 0, 0, CALLBACK_NULL));
  EXPECT_EQ(MMSYSERR_NOERROR, waveOutClose(out));
}

TEST(TimeCaps, ReportsResolutionAndCountsPeriods) {
  kvtest::resetWaveDevices();
  TIMECAPS caps{};
  ASSERT_EQ(TIMERR_NOERROR, timeGetDevCaps(&caps, sizeof caps));
  EXPECT_EQ(1u, caps.wPeriodMin);
  // Below the minimum period of 1 reported above.
  EXPECT_EQ(TIMERR_NOCANDO, timeBeginPeriod(0));
  EXPECT_EQ(TIMERR_NOERROR, timeBeginPeriod(1));
  EXPECT_EQ(1u, kvtest::timePeriodsInForce());
  EXPECT_EQ(TIMERR_NOERROR, timeEndPeriod(1));
  // Each timeEndPeriod needs a timeBeginPeriod of its own; the single one was already matched.
  EXPECT_EQ(TIMERR_NOCANDO, timeEndPeriod(1));
  const DWORD before = timeGetTime();
  Sleep(20);
  // One millisecond of slack, as both readings are whole milliseconds.
  EXPECT_GE(timeGetTime() - before, 19u);
}

}  // namespace
