// wavein.cpp - simulated waveform input devices: silence, a tone or a WAV file, recorded in real time.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

#include "platform/kernel/clock_internal.h"
#include "platform/winmm/mmsystem.h"
#include "platform/winmm/wav_reader.h"
#include "platform/winmm/wave_state_internal.h"

// Simulates recording with one thread per open device, which wakes at short intervals and fills
// the queued buffers whose time has passed. waveInOpen builds the device and its signal,
// waveInAddBuffer queues headers, and waveInStart sets the time base. From then on recordDue turns
// elapsed time into a byte count, has generate fill each due buffer and hands it back through
// markDone and the callback event. The device lock guards the queue, the clock fields and the
// signal position, while stop is atomic because runDevice reads it without the lock. A handle is
// the device's own pointer, valid while it is in the shared set.
struct WaveInDevice {
  UINT index = 0;
  WAVEFORMATEX format{};
  DWORD_PTR callback = 0;
  DWORD flags = 0;
  std::mutex lock;
  std::deque<WAVEHDR*> queue;
  bool started = false;
  int64_t baseNs = 0;     // wait-clock time of the start
  uint64_t recorded = 0;  // bytes the clock has delivered since the start
  // The signal: a WAV file's samples, else a tone (frequency > 0), else silence.
  std::vector<uint8_t> file;
  // Never passes file.size(), so the subtraction in generate cannot wrap.
  size_t fileOffset = 0;
  double frequency = 0;
  // Counts generated blocks, not bytes, and runs on across buffers so that a tone has no phase
  // jump where one buffer ends and the next begins.
  uint64_t sampleIndex = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
};

namespace {

constexpr int64_t kTickRealNs = 1000000;
constexpr double kToneAmplitude = 8000;

bool isOpen(HWAVEIN handle) {
  std::lock_guard<std::mutex> hold(waveState().lock);
  // Compares the pointer without reading through it, so a value that never was a device can be
  // tested too.
  return waveState().inputs.count(handle) > 0;
}

void generate(WaveInDevice& d, uint8_t* out, size_t length) {
  const WAVEFORMATEX& f = d.format;
  // File samples come first and the generated signal fills the rest: with 300 bytes left and a
  // 1000-byte buffer, 300 are copied and 700 generated. A file source leaves frequency at 0, so
  // silence follows its end.
  const size_t fromFile = std::min(length, d.file.size() - d.fileOffset);
  if (fromFile > 0) std::memcpy(out, d.file.data() + d.fileOffset, fromFile);
  d.fileOffset += fromFile;
  for (size_t at = fromFile; at + f.nBlockAlign <= length; at += f.nBlockAlign, ++d.sampleIndex) {
    // A 1000 Hz tone at 8000 samples a second reaches its peak at sample 2: sin(2 * pi * 1000 * 2
    // / 8000) = 1, so the value is 8000.
    const double value =
        d.frequency > 0 ? kToneAmplitude * std::sin(2 * M_PI * d.frequency * double(d.sampleIndex) / f.nSamplesPerSec)
                        : 0.0;
    for (WORD c = 0; c < f.nChannels; ++c) {
      if (f.wBitsPerSample == 16) {
        const auto s = static_cast<int16_t>(std::lround(value));
        std::memcpy(out + at + 2 * c, &s, 2);
      } else {
        // 8-bit PCM is unsigned with silence at 128, so the peak of 8000 becomes 128 + 31 = 159.
        out[at + c] = static_cast<uint8_t>(128 + std::lround(value / 256));
      }
    }
  }
}

// Fills the queued headers whose time has come. REQUIRES: the device lock is held.
void recordDue(WaveInDevice& d) {
  if (!d.started) return;
  const int64_t elapsed = kvkernel::waitClockNs() - d.baseNs;
  // At 176400 bytes a second, 10 ms after the start makes 1764 bytes due.
  const uint64_t due = static_cast<uint64_t>(elapsed * double(d.format.nAvgBytesPerSec) / 1e9);
  // A buffer is filled whole, once the clock has passed its last byte. With 1764-byte buffers and
  // 4000 bytes due, two are filled (3528 bytes) and the third waits until 5292 are due.
  while (!d.queue.empty() && d.recorded + d.queue.front()->dwBufferLength <= due) {
    WAVEHDR* head = d.queue.front();
    d.queue.pop_front();
    generate(d, reinterpret_cast<uint8_t*>(head->lpData), head->dwBufferLength);
    head->dwBytesRecorded = head->dwBufferLength;
    // The data and dwBytesRecorded must be in place before this, as the application may use the
    // header once it sees WHDR_DONE. The event comes after it, so a woken waiter finds the flag
    // set.
    markDone(head);
    d.recorded += head->dwBufferLength;
    signalCallback(d.flags, d.callback);
  }
  // Without this a buffer added late would be filled at once from the backlog. The signal does not
  // skip ahead: a file goes on from its next unread sample.
  if (d.queue.empty() && d.recorded < due) d.recorded = due;  // no buffer: that audio is lost
}

void runDevice(WaveInDevice* d) {
  while (!d->stop.load(std::memory_order_acquire)) {
    {
      // The lock is dropped before the sleep so that API calls can get in between ticks.
      std::lock_guard<std::mutex> hold(d->lock);
      recordDue(*d);
    }
    kvkernel::sleepRealNs(kTickRealNs);
  }
}

// Sets up the device's signal from the source setting; WAVERR_BADFORMAT for a WAV file of
// another format, MMSYSERR_NODRIVER for one that cannot be read.
MMRESULT setSource(WaveInDevice& d, const std::string& source) {
  if (source == "silence") return MMSYSERR_NOERROR;
  if (source.rfind("tone:", 0) == 0) {
    // "tone:440" gives 440 Hz. Text that is not a number gives 0, which generate treats as
    // silence.
    d.frequency = std::strtod(source.c_str() + 5, nullptr);
    return MMSYSERR_NOERROR;
  }
  WavContents wav;
  if (!readWavFile(source, &wav)) return MMSYSERR_NODRIVER;
  const WAVEFORMATEX& f = d.format;
  // generate copies file bytes unconverted, so the file must already have the format the device
  // was opened with.
  if (wav.format.wFormatTag != f.wFormatTag || wav.format.nChannels != f.nChannels ||
      wav.format.nSamplesPerSec != f.nSamplesPerSec || wav.format.wBitsPerSample != f.wBitsPerSample)
    return WAVERR_BADFORMAT;
  d.file = std::move(wav.data);
  return MMSYSERR_NOERROR;
}

}  // namespace

UINT waveInGetNumDevs() { return readWaveSettings().inputs; }

MMRESULT waveInGetDevCapsA(UINT_PTR device, WAVEINCAPSA* caps, UINT size) {
  if (caps == nullptr || size < sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
  UINT index = 0;
  if (const MMRESULT r = resolveDevice(static_cast<UINT>(device), waveInGetNumDevs(), &index)) return r;
  std::memset(caps, 0, sizeof *caps);
  caps->wMid = 1;
  caps->wPid = 2;
  caps->vDriverVersion = 0x0100;
  std::snprintf(caps->szPname, sizeof caps->szPname, "Simulated wave input %u", index);
  caps->dwFormats = 0xFFF;
  caps->wChannels = 2;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(LPHWAVEIN out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                    DWORD flags) {
  const WaveSettings settings = readWaveSettings();
  std::unique_ptr<WaveInDevice> d;
  // A format query succeeds without a device: r is 0 and d stays empty, so the call returns before
  // the source is opened or *out is written.
  if (const MMRESULT r = newDevice(out, device, settings.inputs, format, callback, flags, &d); r != 0 || !d) return r;
  if (const MMRESULT r = setSource(*d, settings.inputSource)) return r;
  {
    std::lock_guard<std::mutex> hold(waveState().lock);
    // An input device can be open once at a time. This check comes before the thread starts
    // because the early return destroys d, and destroying a joinable std::thread ends the program.
    if (!waveState().inputsOpen.insert(d->index).second) return MMSYSERR_ALLOCATED;
    waveState().inputs.insert(d.get());
  }
  d->thread = std::thread(runDevice, d.get());
  *out = d.release();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  // Fails with WAVERR_STILLPLAYING while buffers are queued; waveInReset empties the queue first.
  return closeDevice(handle, [handle](WaveState& state) {
    state.inputs.erase(handle);
    state.inputsOpen.erase(handle->index);
  });
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  return prepareHeader(handle->lock, header, size);
}

MMRESULT waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  return unprepareHeader(handle->lock, header, size);
}

MMRESULT waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  if (const MMRESULT refused = markQueued(header, size); refused != MMSYSERR_NOERROR) return refused;
  // A header that waveInReset returns unfilled thus reports 0 bytes recorded.
  header->dwBytesRecorded = 0;
  handle->queue.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  // Starting a running device changes nothing. After a stop, the clock and the byte count begin
  // again together, since due is measured from baseNs.
  if (!handle->started) {
    handle->started = true;
    handle->baseNs = kvkernel::waitClockNs();
    handle->recorded = 0;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  // Must run before started is cleared, because recordDue does nothing on a stopped device.
  // Buffers not yet due stay queued for the next start.
  recordDue(*handle);
  handle->started = false;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN handle) {
  if (!isOpen(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> hold(handle->lock);
  handle->started = false;
  for (WAVEHDR* header : handle->queue) markDone(header);
  const bool any = !handle->queue.empty();
  handle->queue.clear();
  // One signal covers the whole batch, so a waiter has to check each header's flags rather than
  // count wakeups.
  if (any) signalCallback(handle->flags, handle->callback);
  return MMSYSERR_NOERROR;
}
