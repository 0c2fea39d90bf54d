// WinmmSoundSucker.h - plays one audio stream (PCM or MP3) on a sound-card output.
//
// Every 20 ms its thread takes the stream's next frames, decodes MP3, stretches or shrinks each
// frame by a few samples when the clock-recovery loop asks for it, and keeps up to five 20 ms
// buffers queued on the device. Its JClock side tells which frame was taken last; volume and
// balance go to the device as two channel levels. Playback starts at the newest frame.
//
// Thread safety: the playback thread and listentoOne / setSyncParameter serialise through the
// client lock; the thread holds it for one tick's work. Volume and balance are written by the
// host's thread straight to the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "kvapi/kvstream/core/SoundSucker.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "platform/winmm/mmsystem.h"

class JMP3Decoder;
class JPLL;

class WinmmSoundSucker : public SoundSucker, public JThread {
 public:
  static constexpr int32_t kHeaderCount = 5;
  static constexpr int32_t kDecodeBytes = 9216;

  // Output device `device` (0 = the default device, n = device n - 1). Opens it once with
  // 22050 Hz mono 8-bit PCM and closes it (JSysError* "waveOutOpen" / "waveOutClose" on
  // failure), takes the initial volume and balance from device 0 and starts the thread.
  explicit WinmmSoundSucker(uint32_t device);
  // Stops and joins the thread, closes the device and detaches.
  ~WinmmSoundSucker() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  // Attaches to an audio stream (PCM or MP3) or, with null, detaches and closes the device.
  // Throws JTextError* "WinmmSoundSucker needs audio stream" for another stream, before anything
  // changes on the device, and JSysError* for a failed device call.
  void listentoOne(JStream* stream) override;
  // Replaces the clock-recovery loop: a JPLLPIDLock with `value` as its nominal delay (ms).
  void setSyncParameter(int32_t value) override;

  int32_t getFrameNumber() override { return frameNumber; }
  uint64_t getTimestamp() override { return timestamp; }
  // Milliseconds: frame number x frame duration.
  int64_t getMediaTime() override { return mediaTime; }

  int32_t setVolume(int32_t value) override;
  // Writes both channel levels to the device; -2 when it refuses them.
  int32_t setBalance(int32_t value) override;

  // waveOutGetDevCapsA of `device`. Throws JSysError* "waveOutGetDevCaps".
  static void getDeviceCaps(uint32_t device, WAVEOUTCAPSA* caps);

  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  void run() override;

  // For tests: the output geometry in force.
  int32_t getSamplesPerBuffer() const { return samplesPerBuffer; }
  const WAVEFORMATEX& getOutputFormat() const { return format; }

 private:
  UINT deviceId() const;
  void tick();
  void takeFrame(uint8_t* chunk);
  void writeHeader();
  // Stops output and gives back headers, chunk and decoder. REQUIRES: the client lock is held.
  void stopOutput();
  void closeDevice();

  uint32_t device;
  HWAVEOUT output = nullptr;
  WAVEFORMATEX format{};
  WAVEHDR headers[kHeaderCount] = {};
  std::vector<uint8_t> headerBuffers[kHeaderCount];
  int32_t writeIndex = 0;
  int32_t doneIndex = 0;
  uint32_t headerFill = 0;  // bytes already copied into the header at the write index
  int32_t samplesPerBuffer = 0;
  int32_t position = -2;
  uint32_t samplesWritten = 0;
  int32_t frameDurationMs = 20;
  uint32_t durationNumerator = 0;
  uint32_t durationDenominator = 1;
  bool mp3 = false;
  JMP3Decoder* decoder = nullptr;
  JPLL* clockLoop = nullptr;
  int32_t warmup = 0;
  int64_t driftRemainder = 0;
  std::vector<uint8_t> scratch;
  std::vector<uint8_t> decoded;
  const uint8_t* frameData = nullptr;  // the current frame's samples
  int32_t frameFrames = 0;
  std::minstd_rand pick;
  std::atomic<int32_t> frameNumber{0};
  std::atomic<uint64_t> timestamp{0};
  std::atomic<int64_t> mediaTime{0};
  std::atomic<bool> stopFlag{false};
  JFlag stopEvent{true, false};
  JWaitableTimer timer{false};
};
