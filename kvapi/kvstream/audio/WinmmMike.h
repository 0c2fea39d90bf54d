// WinmmMike.h - records a sound-card input into an audio stream, as PCM or as MP3 frames.
//
// A thread of its own waits for filled input buffers, publishes them and gives them back to the
// device. In PCM mode the device records straight into the stream's chunks (three are always
// held for it), so nothing is copied; each frame is stamped with the time its first sample was
// recorded, start + buffers recorded before it x samples per buffer x 10^6 / rate, so that
// buffers handed back together after a delay keep their place in time. In
// MP3 mode each buffer holds exactly one encoder frame of 16-bit PCM, and every MP3 frame carries
// the frame counter f in its three ancillary bytes: 0x50 | (f >> 16 & 0x0F), f >> 8, f, and the
// time start + f x samples per frame x 10^6 / rate. Capture runs from construction to
// destruction.
//
// When every chunk is held by readers after a PCM buffer was published, the device records into a
// private buffer instead; that buffer's audio is dropped (with a log line) and the next buffer
// tries again for a chunk.
//
// Thread safety: the capture thread is the stream's only writer; readers attach as to any stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "kvapi/kvstream/core/Mike.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "platform/winmm/mmsystem.h"

class JMP3Encoder;

class WinmmMike : public Mike, public JThread {
 public:
  static constexpr int32_t kHeaderCount = 3;
  static constexpr int32_t kMp3ChunkPayload = 1952;

  // PCM capture (pass unsigned values): the stream's descriptor is PCM of these values; buffers
  // hold one chunk. Then open(device). Throws JSysError* for a failed device call (code |
  // 0x80000000) and what JStream::init throws.
  WinmmMike(uint32_t samplesPerSec, uint32_t bitsPerSample, uint32_t channels, uint32_t samplesPerChunk,
            uint32_t device);
  // MP3 capture at `bitrate`: sample rate and channels both 0 take the bit-rate table's row
  // (JTextError* "unsupported MP3 bitrate" for a rate it lacks); channels 0 alone means 1. Then
  // open(device). Also throws the encoder's set-up errors.
  WinmmMike(uint32_t device, int32_t bitrate, int32_t sampleRate, int32_t channels, bool useReservoir);
  // Stops the thread, resets and closes the device and gives every held chunk back unpublished.
  ~WinmmMike() override;  // NOLINT(bugprone-exception-escape): the JError* it meets are caught

  // Opens input `device` (0 = the default device, n = device n - 1), sets up the stream, queues
  // three buffers and starts recording and the thread.
  void open(uint32_t device);
  // waveInGetNumDevs.
  static uint32_t getDeviceCount();

  int32_t control(const char* command, char* reply, int32_t replyLength) override;
  void run() override;

  const WAVEFORMATEX& getCaptureFormat() const { return captureFormat; }
  int32_t getSamplesPerBuffer() const { return samplesPerBuffer; }

 private:
  static constexpr int32_t kSlotNone = -1;
  static constexpr int32_t kSlotPrivate = -2;

  // The chunk of `slot`, taken for writing.
  uint8_t* chunkOf(int32_t slot) const;
  // Records into a fresh chunk, or a private buffer when none can be taken.
  void assignChunk(int32_t index, int32_t slot);
  // Microseconds: `start` plus the duration of `buffers` whole buffers.
  uint64_t audioTime(uint64_t start, uint64_t buffers) const;
  void handleDone(int32_t index, uint32_t* counter, uint64_t start, uint8_t** output);
  void requeue(int32_t index);
  // Resets and closes the device and gives back held chunks; logs failures.
  void closeInput();

  HWAVEIN input = nullptr;
  WAVEFORMATEX captureFormat{};
  int32_t samplesPerBuffer = 0;
  WAVEHDR headers[kHeaderCount] = {};
  int32_t doneIndex = 0;
  uint64_t buffersRecorded = 0;  // by the capture thread, dropped ones included
  int32_t heldSlots[kHeaderCount] = {kSlotNone, kSlotNone, kSlotNone};
  std::vector<uint8_t> privateBuffers[kHeaderCount];  // MP3 buffers, and PCM's fallback
  JFlag bufferEvent{false, false};
  JMP3Encoder* encoder = nullptr;
  std::atomic<int32_t> stopping{2};
};
