// Tests of the simulated wave input: buffers filled in order at the real rate, the event, sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/systime.h"
#include "platform/kernel/thread.h"
#include "platform/winmm/mmsystem.h"
#include "platform/winmm/wav_writer.h"
#include "tests/support/ScopedEnv.h"

namespace {

// 8000 samples a second of 2 bytes make 16000 bytes a second, so 320 bytes last 20 ms.
const WAVEFORMATEX kMono16{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};

// Holds one recording session, used in the order open, queue, waveInStart, close. The device
// writes into buffers through the headers, so neither may move or go away until close has taken
// the headers back.
struct Recording {
  // Auto-reset and initially unsignalled: one successful wait consumes the signal.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEIN in = nullptr;
  std::vector<std::vector<int16_t>> buffers;
  WAVEHDR headers[3] = {};

  // Releases the event alone; the device has to be closed with close() first.
  ~Recording() { CloseHandle(event); }
  MMRESULT open(const WAVEFORMATEX& format) {
    return waveInOpen(&in, WAVE_MAPPER, &format, static_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
  }
  // Three 20 ms buffers of `format`, prepared and added.
  void queue(uint32_t bytes) {
    // Samples have 2 bytes, so 320 bytes become 160 elements.
    buffers.assign(3, std::vector<int16_t>(bytes / 2));
    for (int i = 0; i < 3; ++i) {
      headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
      headers[i].dwBufferLength = bytes;
      ASSERT_EQ(MMSYSERR_NOERROR, waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR)));
      ASSERT_EQ(MMSYSERR_NOERROR, waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)));
    }
  }
  void close() {
    // The reset must come first: it hands back queued buffers, and closing while some are queued
    // gives WAVERR_STILLPLAYING.
    EXPECT_EQ(MMSYSERR_NOERROR, waveInReset(in));
    for (WAVEHDR& h : headers) EXPECT_EQ(MMSYSERR_NOERROR, waveInUnprepareHeader(in, &h, sizeof h));
    EXPECT_EQ(MMSYSERR_NOERROR, waveInClose(in));
  }
};

TEST(WaveIn, FillsBuffersInOrderAtTheRealRateAndSignals) {
  ScopedEnv tone("KV_WAVEIN_SOURCE", "tone:1000");
  Recording r;
  ASSERT_EQ(MMSYSERR_NOERROR, r.open(kMono16));
  r.queue(320);
  const DWORD start = GetTickCount();
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(r.in));
  for (int i = 0; i < 3; ++i) {
    // The done flag decides, not the wake-up, since one signal may stand for several finished
    // buffers. Twenty waits of 100 ms bound the loop to about 2 s.
    for (int wait = 0; wait < 20 && !waveHeaderDone(r.headers[i]); ++wait) WaitForSingleObject(r.event, 100);
    ASSERT_TRUE(waveHeaderDone(r.headers[i])) << i;
    EXPECT_EQ(320u, r.headers[i].dwBytesRecorded);
  }
  // The full time is 60 ms; 55 allows for a coarse tick count.
  EXPECT_GE(GetTickCount() - start, 55u);  // three 20 ms buffers
  // A 1 kHz tone at 8000 Hz repeats every 8 samples.
  EXPECT_EQ(r.buffers[0][1], r.buffers[0][9]);
  // Sample 1 is an eighth of a cycle in, 8000 * sin(45 degrees), about 5657; the tolerance covers
  // rounding.
  EXPECT_NEAR(8000 * std::sin(2 * M_PI / 8), r.buffers[0][1], 1);
  // The third buffer starts at sample 320, a multiple of 8, so the phase matches if nothing was
  // lost between buffers.
  EXPECT_EQ(r.buffers[2][1], r.buffers[0][1]);
  r.close();
}

TEST(WaveIn, ResetGivesBackQueuedBuffersAndTheDeviceIsExclusive) {
  Recording r;
  ASSERT_EQ(MMSYSERR_NOERROR, r.open(kMono16));
  HWAVEIN second = nullptr;
  EXPECT_EQ(MMSYSERR_ALLOCATED, waveInOpen(&second, 0, &kMono16, 0, 0, CALLBACK_NULL));
  r.queue(16000);  // a second each: none is filled before the reset
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(r.in));
  EXPECT_EQ(WAVERR_STILLPLAYING, waveInClose(r.in));
  ASSERT_EQ(MMSYSERR_NOERROR, waveInReset(r.in));
  for (const WAVEHDR& h : r.headers) EXPECT_TRUE(h.dwFlags & WHDR_DONE);
  // A wait of 0 succeeds, so the reset has signalled the event by the time it returns.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(r.event, 0));
  r.close();
  ScopedEnv none("KV_WAVEIN_DEVICES", "0");
  EXPECT_EQ(0u, waveInGetNumDevs());
  // With no devices the mapper reports a missing driver, while a fixed number is simply out of
  // range.
  EXPECT_EQ(MMSYSERR_NODRIVER, waveInOpen(&second, WAVE_MAPPER, &kMono16, 0, 0, CALLBACK_NULL));
  EXPECT_EQ(MMSYSERR_BADDEVICEID, waveInOpen(&second, 0, &kMono16, 0, 0, CALLBACK_NULL));
}

TEST(WaveIn, RecordsAWavFileThenSilence) {
  // The process id keeps test processes running side by side from sharing the file.
  const std::string path = std::string(testing::TempDir()) + "source-" + std::to_string(GetCurrentProcessId()) + ".wav";
  std::vector<int16_t> source(200);
  // A ramp from -9000 to 10900 without repeated values, so a shifted or repeated sample shows.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<int16_t>(i * 100 - 9000);
  {
    // The inner scope ends the writer before the recording opens the file.
    WavWriter writer(path, kMono16);
    writer.append(reinterpret_cast<const uint8_t*>(source.data()), source.size() * 2);
  }
  ScopedEnv file("KV_WAVEIN_SOURCE", path.c_str());
  {
    Recording stereo;
    const WAVEFORMATEX other{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};
    // The file is mono, so a stereo request is refused; nothing was opened, so close() isn't
    // called.
    EXPECT_EQ(WAVERR_BADFORMAT, stereo.open(other));
  }
  Recording r;
  ASSERT_EQ(MMSYSERR_NOERROR, r.open(kMono16));
  r.queue(320);
  ASSERT_EQ(MMSYSERR_NOERROR, waveInStart(r.in));
  // Buffers fill in order, so when the second is done the first is too.
  for (int wait = 0; wait < 30 && !waveHeaderDone(r.headers[1]); ++wait) WaitForSingleObject(r.event, 100);
  ASSERT_TRUE(waveHeaderDone(r.headers[1]));
  std::vector<int16_t> got(r.buffers[0]);
  got.insert(got.end(), r.buffers[1].begin(), r.buffers[1].end());
  // Two buffers give 320 samples: 200 from the file, then 120 zeros. The file ends 40 samples into
  // the second buffer, which checks the change to silence inside a buffer.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(i < source.size() ? source[i] : 0, got[i]) << i;
  r.close();
  std::remove(path.c_str());
}

}  // namespace
