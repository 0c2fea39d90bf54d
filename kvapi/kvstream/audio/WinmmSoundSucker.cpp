// WinmmSoundSucker.cpp - attaching, the 20 ms playback tick, drift correction and device levels.
#include "kvapi/kvstream/audio/WinmmSoundSucker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kvapi/kvstream/audio/WaveResult.h"
#include "kvapi/kvstream/audio/stretchFrames.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/JPLL.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "kvapi/kvutils/mp3/JMP3Decoder.h"

namespace {

// Plays a stream by copying its frames into a ring of 20 ms device buffers. The thread in run
// wakes on a timer and calls tick, which reclaims played buffers, fills free ones from the current
// frame and calls takeFrame when that frame is used up. takeFrame decodes MP3 and adjusts the
// frame's length to follow the sender's clock. listentoOne opens the device and sets the buffer
// sizes, and stopOutput undoes this. They share the ring, the current frame and the decoder under
// the client lock. A negative position means that there is no current frame.
constexpr int32_t kTickMs = 20;
constexpr int32_t kWarmupFrames = 5;
constexpr int kTimeCritical = 15;

// The closest 0..100 level of a 16-bit channel volume.
double levelOf(DWORD word) { return double(word & 0xFFFF) * 100 / 65535; }

}  // namespace

WinmmSoundSucker::WinmmSoundSucker(uint32_t dev)
    : SoundSucker(kCanVolume | kCanBalance),
      JThread("WinmmSoundSucker - on channel=" + std::to_string(dev)),
      device(dev),
      decoded(kDecodeBytes) {
  chunksPerReader = 5;
  WAVEFORMATEX probe{WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
  HWAVEOUT test = nullptr;
  // Opening once here reports an unusable device from the constructor, before the thread exists.
  checkWaveOut(waveOutOpen(&test, deviceId(), &probe, 0, 0, CALLBACK_NULL), "waveOutOpen");
  checkWaveOut(waveOutClose(test), "waveOutClose");
  DWORD word = 0;
  if (waveOutGetVolume(nullptr, &word) == MMSYSERR_NOERROR) {
    const double left = levelOf(word), right = levelOf(word >> 16);
    // The two levels are treated as the cosine and sine parts of one volume. Both at 100 give 141,
    // which is capped at 100.
    const double magnitude = std::sqrt(left * left + right * right);
    volume = static_cast<int32_t>(std::min(magnitude, 100.0));
    // The balance that the level formula of setBalance maps back onto these two levels.
    const double ratio = magnitude > 0 ? std::clamp(left / magnitude, -1.0, 1.0) : std::sqrt(0.5);
    // Inverts the angle used in setBalance. Equal levels give an arcsine of 45 degrees and balance
    // 0, left only gives 90 degrees and -180, and right only gives 0 degrees and 180.
    balance = static_cast<int32_t>(std::lround(180 - 4 * std::asin(ratio) * 180 / M_PI));
  }
  timer.setPeriod(kTickMs);
  start(kTimeCritical);
}

WinmmSoundSucker::~WinmmSoundSucker() {  // NOLINT(bugprone-exception-escape): the JError* it meets are caught
  // The flag is set before the event, so the woken thread finds it. Only after the join can the
  // clock loop be deleted without the lock.
  stopFlag.store(true, std::memory_order_release);
  stopEvent.set();
  join();
  delete clockLoop;
  clockLoop = nullptr;
  {
    JAutoLock hold(clientLock);
    try {
      // The thread gives its buffers back when it stops; it may have ended on a device error.
      if (getStream() != nullptr) stopOutput();
      closeDevice();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
    delete decoder;
    decoder = nullptr;
  }
  // Detaching comes last, because the clean-up above still asks getStream whether there is output
  // to stop.
  connect(nullptr, nullptr);
}

// Device 0 selects the system's default output; the others are shifted by one, so 1 is the
// system's device 0.
UINT WinmmSoundSucker::deviceId() const { return device == 0 ? WAVE_MAPPER : device - 1; }

void WinmmSoundSucker::closeDevice() {
  if (output == nullptr) return;
  HWAVEOUT closing = output;
  // Cleared before the call, so that a failing close is not tried again on the same handle.
  output = nullptr;
  checkWaveOut(waveOutClose(closing), "waveOutClose");
}

void WinmmSoundSucker::stopOutput() {
  timer.cancel();
  // The reset returns the queued buffers, which lets them be unprepared below, and sets the
  // device's play position back to zero. The written count has to restart with it, since takeFrame
  // subtracts one from the other.
  if (output != nullptr) checkWaveOut(waveOutReset(output), "waveOutReset");
  samplesWritten = 0;
  for (int32_t i = 0; i < kHeaderCount; ++i) {
    if (output != nullptr && (headers[i].dwFlags & WHDR_PREPARED))
      checkWaveOut(waveOutUnprepareHeader(output, &headers[i], sizeof(WAVEHDR)), "waveOutUnprepareHeader");
    headers[i] = WAVEHDR{};
    // The memory may go only now, after the device has released the header that points to it.
    headerBuffers[i].clear();
    headerBuffers[i].shrink_to_fit();
  }
  writeIndex = doneIndex = 0;
  headerFill = 0;
  position = -2;
  // With PCM this may point into the chunk that releaseSlot gives back next.
  frameData = nullptr;
  releaseSlot();
  delete decoder;
  decoder = nullptr;
}

void WinmmSoundSucker::listentoOne(JStream* stream) {
  JAutoLock hold(clientLock);
  // The old stream is detached before the new one is examined, so a rejected source leaves the
  // player without a stream.
  if (getStream() != nullptr) {
    stopOutput();
    switchStream(nullptr, nullptr);
  }
  frameNumber = 0;
  timestamp = 0;
  mediaTime = 0;
  if (stream == nullptr) {
    closeDevice();
    return;
  }
  // The descriptor belongs to this method and has to be freed on each way out.
  StreamInfo* info = stream->getStreamInfo();
  const bool audio = info != nullptr && info->type == kStreamTypeAudio &&
                     (info->audio.wfx.wFormatTag == kWaveFormatPcm || info->audio.wfx.wFormatTag == kWaveFormatMp3);
  if (!audio) {
    std::free(info);
    throw new JTextError("WinmmSoundSucker needs audio stream", __FILE__, __LINE__);
  }
  const StreamWaveFormat& w = info->audio.wfx;
  mp3 = w.wFormatTag == kWaveFormatMp3;
  WAVEFORMATEX wanted{};
  if (mp3) {
    // MP3 is played as 16-bit PCM at the stream's own rate and channels: 44100 Hz stereo makes 4
    // bytes per sample frame and 176400 bytes per second.
    wanted = {WAVE_FORMAT_PCM,
              w.nChannels,
              w.nSamplesPerSec,
              DWORD(w.nChannels) * 2 * w.nSamplesPerSec,
              WORD(w.nChannels * 2),
              16,
              0};
  } else {
    wanted = {w.wFormatTag, w.nChannels, w.nSamplesPerSec, w.nAvgBytesPerSec, w.nBlockAlign, w.wBitsPerSample, 0};
  }
  const bool same = output != nullptr && format.nSamplesPerSec == wanted.nSamplesPerSec &&
                    format.nChannels == wanted.nChannels && (mp3 || format.wBitsPerSample == wanted.wBitsPerSample);
  if (!same) {
    try {
      closeDevice();
      checkWaveOut(waveOutOpen(&output, deviceId(), &wanted, 0, 0, CALLBACK_NULL), "waveOutOpen");
    } catch (...) {
      // Keeps tick and closeDevice from using a handle after a failed open.
      output = nullptr;
      std::free(info);
      throw;
    }
    format = wanted;
  }
  if (mp3) decoder = new JMP3Decoder;
  frameDurationMs = static_cast<int32_t>(StreamInfo::frameDurationMs(info));
  StreamInfo::frameDuration(info, &durationNumerator, &durationDenominator);
  std::free(info);
  // One fiftieth of the rate, rounded down: 44100 gives 882 samples and 11025 gives 220.
  samplesPerBuffer = static_cast<int32_t>(format.nSamplesPerSec * 100 / 5000);
  for (std::vector<uint8_t>& buffer : headerBuffers) buffer.assign(size_t(samplesPerBuffer) * format.nBlockAlign, 0);
  switchStream(stream, nullptr);
  if (clockLoop != nullptr) clockLoop->reset(frameDurationMs);
  warmup = kWarmupFrames;
  driftRemainder = 0;
  // Started last, when buffers, format and stream are in place. stopOutput cancels it again.
  timer.set(JTime(0));
}

void WinmmSoundSucker::setSyncParameter(int32_t value) {
  // takeFrame uses the loop under the same lock, so it cannot be deleted in the middle of an
  // update.
  JAutoLock hold(clientLock);
  delete clockLoop;
  clockLoop = createPLL(value, frameDurationMs, 10000, 10000, 5, 1000, 1000, 200, 3, 0);
}

void WinmmSoundSucker::run() {
  // The stop event comes first because the wait reports the lowest signalled index, so a stop wins
  // over a tick that is due at the same time.
  const HANDLE waits[2] = {stopEvent.handle, timer.handle};
  while (!stopFlag.load(std::memory_order_acquire)) {
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (stopFlag.load(std::memory_order_acquire) || woken == WAIT_OBJECT_0) break;
    if (woken == WAIT_FAILED) throw new JSysError(GetLastError(), "WaitForMultipleObjects", __FILE__, __LINE__);
    tick();
  }
  // A normal end gives the buffers back here. After an exception this is not reached and the
  // destructor does it.
  JAutoLock hold(clientLock);
  if (getStream() != nullptr) stopOutput();
  scratch.clear();
}

void WinmmSoundSucker::writeHeader() {
  WAVEHDR& h = headers[writeIndex];
  h.lpData = reinterpret_cast<LPSTR>(headerBuffers[writeIndex].data());
  h.dwBufferLength = headerFill;
  // The flags must be zero before a header is prepared.
  h.dwFlags = 0;
  checkWaveOut(waveOutPrepareHeader(output, &h, sizeof h), "waveOutPrepareHeader");
  checkWaveOut(waveOutWrite(output, &h, sizeof h), "waveOutWrite");
  // Adds a whole buffer, which is right because tick calls this only for a full one.
  samplesWritten += samplesPerBuffer;
  writeIndex = (writeIndex + 1) % kHeaderCount;
  headerFill = 0;
}

void WinmmSoundSucker::tick() {
  JAutoLock hold(clientLock);
  if (getStream() == nullptr || output == nullptr) return;
  // Headers are reclaimed in the order they were queued. Equal indexes mean that none is queued.
  while (doneIndex != writeIndex && waveHeaderDone(headers[doneIndex])) {
    checkWaveOut(waveOutUnprepareHeader(output, &headers[doneIndex], sizeof(WAVEHDR)), "waveOutUnprepareHeader");
    doneIndex = (doneIndex + 1) % kHeaderCount;
  }
  const uint32_t capacity = uint32_t(samplesPerBuffer) * format.nBlockAlign;
  // One header always stays out of the queue to be filled, so at most four of the five are queued,
  // or 80 ms. With the done index at 0, filling stops at write index 4.
  while ((writeIndex + 1) % kHeaderCount != doneIndex) {
    if (position >= 0) {
      // Copies up to the end of the frame or of the buffer, whichever comes first. A 1152-sample
      // frame fills an 882-sample buffer and puts its other 270 samples into the next one.
      const uint32_t frames = std::min<uint32_t>(frameFrames - position, (capacity - headerFill) / format.nBlockAlign);
      std::memcpy(headerBuffers[writeIndex].data() + headerFill, frameData + size_t(position) * format.nBlockAlign,
                  size_t(frames) * format.nBlockAlign);
      headerFill += frames * format.nBlockAlign;
      position += static_cast<int32_t>(frames);
      if (headerFill >= capacity) writeHeader();
      if (position >= frameFrames) position = -1;
      continue;
    }
    uint8_t* chunk = getFrameAt(nullptr, 0, 0);
    // With no new frame, a partly filled buffer keeps its bytes and is continued on a later tick.
    if (chunk == nullptr) break;
    takeFrame(chunk);
  }
}

void WinmmSoundSucker::takeFrame(uint8_t* chunk) {
  const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
  const uint32_t length = header->getLength();
  // The device may answer in samples although bytes were asked for, so the returned type decides
  // how to read it. What was written minus what was played is the audio still queued.
  MMTIME played{TIME_BYTES, {0}};
  int64_t queued;
  if (waveOutGetPosition(output, &played, sizeof played) == MMSYSERR_NOERROR)
    queued = int64_t{samplesWritten} -
             (played.wType == TIME_SAMPLES ? int64_t{played.u.sample} : int64_t{played.u.cb} / format.nBlockAlign);
  else
    queued = 4 * int64_t{length} / format.nBlockAlign;
  frameNumber = static_cast<int32_t>(header->getNumber());
  timestamp = header->getTimestamp();
  // Multiplying before dividing keeps the fraction of a frame duration from being lost on each
  // frame.
  mediaTime = durationDenominator == 0 ? 0 : int64_t{header->getNumber()} * durationNumerator / durationDenominator;

  int64_t correction = 0;
  if (clockLoop != nullptr) {
    // The first five frames after attaching do not reach the loop. Later ones report the frame's
    // age plus the queued audio in milliseconds: 1764 samples at 44100 Hz add 40.
    if (warmup > 0)
      --warmup;
    else
      correction = clockLoop->update(static_cast<int32_t>(frameAge() + queued * 1000 / int64_t{format.nSamplesPerSec}));
  }

  const uint8_t* samples = header->payload();
  int32_t n;
  if (mp3) {
    const int32_t got =
        decoder->decode(header->payload(), static_cast<int32_t>(length), reinterpret_cast<int16_t*>(decoded.data()));
    // The decoder's count covers all channels, so 2304 stereo values are 1152 sample frames.
    n = got > 0 ? got / format.nChannels : 0;
    samples = decoded.data();
  } else {
    n = static_cast<int32_t>(length / format.nBlockAlign);
  }
  // Returning here leaves position negative, so tick moves on to the next frame.
  if (n <= 0) return;
  // The remainder is carried from frame to frame and cleared when a stream is attached.
  const int32_t m = correctedFrameCount(n, correction, &driftRemainder);
  if (m <= 0) return;
  if (m == n) {
    // Without a correction the samples are played from where they are, with no extra copy.
    frameData = samples;
  } else {
    const size_t needed = size_t(2) * format.nBlockAlign * m;
    if (scratch.size() < needed) scratch.resize(needed);
    if (format.wBitsPerSample == 16)
      stretchFrames16(reinterpret_cast<const int16_t*>(samples), n, reinterpret_cast<int16_t*>(scratch.data()), m,
                      format.nChannels, static_cast<uint32_t>(pick()));
    else
      stretchFrames8(samples, n, scratch.data(), m, format.nChannels, static_cast<uint32_t>(pick()));
    frameData = scratch.data();
  }
  frameFrames = m;
  // Makes the frame current, so data and length have to be set before it.
  position = 0;
}

int32_t WinmmSoundSucker::setVolume(int32_t value) {
  const int32_t result = AudioSuckerTrigger::setVolume(value);
  if (result != 0) return result;
  // Both channel levels depend on the volume, so they are worked out again with the unchanged
  // balance.
  return setBalance(balance);
}

int32_t WinmmSoundSucker::setBalance(int32_t value) {
  const int32_t result = AudioSuckerTrigger::setBalance(value);
  if (result != 0) return result;
  // Maps -180..180 to an angle from 0 to 90 degrees. At volume 100, balance 0 gives 70 for each
  // side, or 45874 of 65535, and -180 gives full left and silent right.
  const double theta = (balance + 180) * M_PI / 720;
  const DWORD left = DWORD(std::min<int64_t>(static_cast<int64_t>(volume * std::cos(theta)), 100)) * 65535 / 100;
  const DWORD right = DWORD(std::min<int64_t>(static_cast<int64_t>(volume * std::sin(theta)), 100)) * 65535 / 100;
  // Without an open output the device number itself is passed as the handle, which
  // waveOutSetVolume accepts. Here 0 and 1 both mean the system's device 0.
  HWAVEOUT target = output != nullptr ? output : reinterpret_cast<HWAVEOUT>(uintptr_t{device == 0 ? 0 : device - 1});
  return waveOutSetVolume(target, right * 65536 + left) == MMSYSERR_NOERROR ? 0 : -2;
}

void WinmmSoundSucker::getDeviceCaps(uint32_t dev, WAVEOUTCAPSA* caps) {
  // The number is passed on as it is, without the shift by one that deviceId applies.
  checkWaveOut(waveOutGetDevCapsA(dev, caps, sizeof *caps), "waveOutGetDevCaps");
}

int32_t WinmmSoundSucker::control(const char* command, char* reply, int32_t replyLength) {
  int32_t result;
  return forAnotherClass(command, "WinmmSoundSucker", &result) ? SoundSucker::control(command, reply, replyLength)
                                                               : result;
}
