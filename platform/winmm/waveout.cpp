// waveout.cpp - simulated waveform output devices, each played by a thread of its own.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

#include "platform/kernel/clock_internal.h"
#include "platform/winmm/mmsystem.h"
#include "platform/winmm/wav_writer.h"
#include "platform/winmm/wave_state_internal.h"

// Plays queued PCM buffers in step with a clock and, when an output file is set, writes the
// volume-scaled samples to it. waveOutWrite queues a header and starts the clock if the device is
// idle; the device's thread then calls playDue, which works out how many bytes the elapsed time
// allows, takes them from the front of the queue and returns finished headers through markDone and
// the callback event. Pause and position calls run playDue themselves to settle the account up to
// the present moment. Where both locks are held, the device lock is taken first and the shared
// state lock inside it; keep that order.
struct WaveOutDevice {
  UINT index = 0;
  WAVEFORMATEX format{};
  DWORD_PTR callback = 0;
  DWORD flags = 0;
  std::mutex lock;
  std::deque<WAVEHDR*> queue;
  DWORD headOffset = 0;   // bytes of the first queued header already played
  uint64_t position = 0;  // bytes played since open or reset
  bool paused = false;
  bool running = false;  // playing queued audio; the clock runs from baseNs at baseBytes
  int64_t baseNs = 0;
  // Pairs with baseNs: the bytes due are baseBytes plus what the byte rate yields since baseNs, so
  // the two must be set together.
  uint64_t baseBytes = 0;
  // Null when no output file is set; playback then keeps its timing and discards the samples.
  std::unique_ptr<WavWriter> writer;
  std::atomic<bool> stop{false};
  std::thread thread;
};

namespace {

constexpr int64_t kTickRealNs = 1000000;

bool isOpen(HWAVEOUT handle) {
  std::lock_guard<std::mutex> hold(waveState().lock);
  return waveState().outputs.count(handle) > 0;
}

// `bytes` scaled by the device volume into `out`.
void applyVolume(const WAVEFORMATEX& f, DWORD volume, const uint8_t* bytes, size_t length, uint8_t* out) {
  // The low word is the left level, also used for mono, and the high word the right. 0xFFFF leaves
  // samples unchanged.
  const int64_t levels[2] = {volume & 0xFFFF, volume >> 16};
  if (f.wBitsPerSample == 16) {
    for (size_t i = 0; i + 1 < length; i += 2) {
      // i / 2 is the sample number, and its parity picks the channel, so a stereo chunk has to
      // begin on a block boundary or left and right trade levels.
      const int64_t level = levels[f.nChannels == 2 ? (i / 2) % 2 : 0];
      int16_t s;
      std::memcpy(&s, bytes + i, 2);
      // A sample of 1000 at level 0x8000 becomes 1000 * 32768 / 65535 = 500.
      s = static_cast<int16_t>(s * level / 0xFFFF);
      std::memcpy(out + i, &s, 2);
    }
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    const int64_t level = levels[f.nChannels == 2 ? i % 2 : 0];
    // Scales the distance from the 8-bit midpoint of 128: byte 228 at level 0x8000 gives 100 *
    // 32768 / 65535 + 128 = 178.
    out[i] = static_cast<uint8_t>((bytes[i] - 128) * level / 0xFFFF + 128);
  }
}

// Plays what is due on the device's clock. REQUIRES: the device lock is held.
void playDue(WaveOutDevice& d) {
  if (d.paused || !d.running) return;
  const int64_t elapsed = kvkernel::waitClockNs() - d.baseNs;
  uint64_t due = d.baseBytes + static_cast<uint64_t>(elapsed * double(d.format.nAvgBytesPerSec) / 1e9);
  // Rounds down to a whole block so that a sample is not split between ticks: 178 bytes due with a
  // block align of 4 become 176.
  due -= due % d.format.nBlockAlign;
  const DWORD volume = outputVolume(d.index);
  // 4096 is a multiple of the possible block aligns 1, 2 and 4, so a full chunk does not cut a
  // block.
  uint8_t scaled[4096];
  while (d.position < due && !d.queue.empty()) {
    WAVEHDR* head = d.queue.front();
    // The chunk ends at the end of the head buffer, the due point or the end of scaled, whichever
    // comes first. A 6000-byte buffer with 5000 bytes due is played as 4096 and then 904, leaving
    // headOffset at 5000.
    const size_t length = static_cast<size_t>(
        std::min<uint64_t>({uint64_t{head->dwBufferLength - d.headOffset}, due - d.position, uint64_t{sizeof scaled}}));
    if (d.writer) {
      applyVolume(d.format, volume, reinterpret_cast<const uint8_t*>(head->lpData) + d.headOffset, length, scaled);
      d.writer->append(scaled, length);
    }
    d.position += length;
    d.headOffset += static_cast<DWORD>(length);
    // Using >= also retires a header of length 0, which would otherwise keep the loop on the same
    // entry.
    if (d.headOffset >= head->dwBufferLength) {
      // Unlinked before markDone, so the queue no longer points at the header when its owner may
      // reuse it.
      d.queue.pop_front();
      d.headOffset = 0;
      markDone(head);
      signalCallback(d.flags, d.callback);
    }
  }
  // The clock has passed the end of the queued audio. Clearing running makes the next waveOutWrite
  // set a new time base; otherwise the idle time would count as due and the new buffer would be
  // played in a burst. Letting the last buffer run out counts as an underrun too.
  if (d.queue.empty() && d.position < due) {
    d.running = false;
    std::lock_guard<std::mutex> hold(waveState().lock);
    ++waveState().underruns[d.index];
  }
}

void runDevice(WaveOutDevice* d) {
  while (!d->stop.load(std::memory_order_acquire)) {
    {
      std::lock_guard<std::mutex> hold(d->lock);
      playDue(*d);
    }
    kvkernel::sleepRealNs(kTickRealNs);
  }
}

}  // namespace

UINT waveOutGetNumDevs() { return readWaveSettings().outputs; }

MMRESULT waveOutGetDevCapsA(UINT_PTR device, WAVEOUTCAPSA* caps, UINT size) {
  if (caps == nullptr || size < sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
  UINT index = 0;
  if (const MMRESULT r = resolveDevice(static_cast<UINT>(device), waveOutGetNumDevs(), &index)) return r;
  std::memset(caps, 0, sizeof *caps);
  caps->wMid = 1;
  caps->wPid = 1;
  caps->vDriverVersion = 0x0100;
  std::snprintf(caps->szPname, sizeof caps->szPname, "Simulated wave output %u", index);
  caps->dwFormats = 0xFFF;  // every 11, 22 and 44 kHz mono/stereo 8/16-bit format
  caps->wChannels = 2;
  // Separate left and right volume matches the two levels in applyVolume.
  caps->dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                     DWORD flags) {
  const WaveSettings settings = readWaveSettings();
  std::unique_ptr<WaveOutDevice> d;
  if (const MMRESULT r = newDevice(out, device, settings.outputs, format, callback, flags, &d); r != 0 || !d) return r;
  const UINT index = d->index;
  // Device 0 gets the path as set and others a suffix, for example "out.wav" and "out.wav.1", so
  // that devices do not share a file.
  if (!settings.outputFile.empty())
    d->writer = std::make_unique<WavWriter>(
        index == 0 ? settings.outputFile : settings.outputFile + "." + std::to_string(index), d->format);
  // The writer has to be set before this, since the new thread reads it in playDue.
  d->thread = std::thread(runDevice, d.get());
  {
    std::lock_guard<std::mutex> hold(waveState().lock);
    waveState().outputs.insert(d.get());
    ++waveState().outputOpens;
  }
  *out = d.release();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  // Volume and underrun counts are kept by device index and outlive the handle.
  return closeDevice(handle, [handle](WaveState& state) {
    state.outputs.erase(handle);
    ++state.outputCloses;
  });
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  return prepareHeader(handle->lock, header, size);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  return unprepareHeader(handle->lock, header, size);
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  if (const MMRESULT refused = markQueued(header, size); refused != MMSYSERR_NOERROR) return refused;
  handle->queue.push_back(header);
  // On a running device the time base stays, so the new buffer follows the previous one without a
  // gap.
  if (!handle->running) {
    handle->running = true;
    handle->baseNs = kvkernel::waitClockNs();
    handle->baseBytes = handle->position;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  // Plays what is due up to now; once paused is set, playDue returns at once and that time would
  // go unplayed.
  playDue(*handle);
  handle->paused = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  // Moves the time base past the pause: at 176400 bytes a second, a 5 s pause would otherwise make
  // 882000 bytes due at once. A device that is not paused keeps its base, as moving it would drop
  // time already due.
  if (handle->paused) {
    handle->paused = false;
    handle->baseNs = kvkernel::waitClockNs();
    handle->baseBytes = handle->position;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  // Returns the headers as done though their remaining audio was not played. As on input, one
  // signal stands for the whole batch.
  for (WAVEHDR* header : handle->queue) markDone(header);
  const bool any = !handle->queue.empty();
  handle->queue.clear();
  handle->headOffset = 0;
  handle->position = 0;
  handle->running = false;
  handle->paused = false;
  if (any) signalCallback(handle->flags, handle->callback);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT handle, MMTIME* time, UINT size) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  if (time == nullptr || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(handle->lock);
  // Brings the position up to the present instead of the last tick of the thread.
  playDue(*handle);
  if (time->wType == TIME_SAMPLES) {
    // 176400 bytes at a block align of 4 are 44100 samples, counting a stereo pair as one.
    time->u.sample = static_cast<DWORD>(handle->position / handle->format.nBlockAlign);
  } else {
    // Other time formats are answered in bytes, so the caller must check wType on return. The
    // 64-bit position is cut to 32 bits and wraps after 4 GiB.
    time->wType = TIME_BYTES;
    time->u.cb = static_cast<DWORD>(handle->position);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT handle, DWORD* volume) {
  if (volume == nullptr) return MMSYSERR_INVALPARAM;
  UINT index = 0;
  // A value that is not an open handle is taken as a device number, so the volume can be read
  // without opening the device.
  if (isOpen(handle)) {
    index = handle->index;
  } else if (const MMRESULT r =
                 resolveDevice(static_cast<UINT>(reinterpret_cast<uintptr_t>(handle)), waveOutGetNumDevs(), &index)) {
    return r;
  }
  *volume = outputVolume(index);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume) {
  UINT index = 0;
  if (isOpen(handle)) {
    index = handle->index;
  } else if (const MMRESULT r =
                 resolveDevice(static_cast<UINT>(reinterpret_cast<uintptr_t>(handle)), waveOutGetNumDevs(), &index)) {
    return r;
  }
  // isOpen and resolveDevice have returned without holding this lock, so it can be taken here. The
  // volume belongs to the device index and so applies to each handle open on that device.
  std::lock_guard<std::mutex> hold(waveState().lock);
  waveState().volumes[index] = volume;
  return MMSYSERR_NOERROR;
}
