// wave_state_internal.h - the simulated devices' shared state and settings, for waveout/wavein.
//
// Thread safety: WaveState's fields are guarded by its lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/winmm/mmsystem.h"

struct WaveSettings {
  UINT outputs = 1;
  std::string outputFile;  // empty: discard
  UINT inputs = 1;
  std::string inputSource = "silence";
};

// Read from the environment (mmsystem.h).
WaveSettings readWaveSettings();

// MMSYSERR_NOERROR for PCM of 8 or 16 bits, 1 or 2 channels, 1000 to 192000 Hz with a matching
// block align and byte rate; WAVERR_BADFORMAT otherwise; MMSYSERR_INVALPARAM for null.
MMRESULT checkPcmFormat(const WAVEFORMATEX* format);
// The device index of `device` (WAVE_MAPPER: 0) among `count` devices.
MMRESULT resolveDevice(UINT device, UINT count, UINT* index);

// The checks an open call makes before its device exists: `device` resolved among `count`, the
// format checked, a format query answered (MMSYSERR_NOERROR, `*made` left empty), a missing handle
// refused. On success `*made` is a new device with its index, format (cbSize 0), callback and flags.
template <class Device>
MMRESULT newDevice(const void* handle, UINT device, UINT count, const WAVEFORMATEX* format, DWORD_PTR callback,
                   DWORD flags, std::unique_ptr<Device>* made) {
  UINT index = 0;
  if (const MMRESULT r = resolveDevice(device, count, &index)) return r;
  if (const MMRESULT r = checkPcmFormat(format)) return r;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (handle == nullptr) return MMSYSERR_INVALPARAM;
  auto d = std::make_unique<Device>();
  d->index = index;
  d->format = *format;
  d->format.cbSize = 0;
  d->callback = callback;
  d->flags = flags;
  *made = std::move(d);
  return MMSYSERR_NOERROR;
}

struct WaveState {
  std::mutex lock;
  std::set<WaveOutDevice*> outputs;
  std::set<WaveInDevice*> inputs;
  std::set<UINT> inputsOpen;
  std::map<UINT, DWORD> volumes;  // per output device; 0xFFFFFFFF when never set
  std::map<UINT, uint32_t> underruns;
  uint32_t outputOpens = 0;
  uint32_t outputCloses = 0;
  uint32_t timePeriods = 0;
};

WaveState& waveState();
// The volume word of output device `index`.
DWORD outputVolume(UINT index);
// Marks a dequeued header done; the release store hands its data over to a caller that polls
// the flags (waveHeaderDone).
void markDone(WAVEHDR* header);
// The header calls shared by input and output devices, each under its device's lock: prepare,
// unprepare, and queueing (flags WHDR_INQUEUE set, WHDR_DONE cleared). Each returns
// MMSYSERR_INVALPARAM for a missing or short header, WAVERR_UNPREPARED or WAVERR_STILLPLAYING as
// the header's flags say, else MMSYSERR_NOERROR.
MMRESULT prepareHeader(std::mutex& deviceLock, LPWAVEHDR header, UINT size);
MMRESULT unprepareHeader(std::mutex& deviceLock, LPWAVEHDR header, UINT size);
// REQUIRES: the device's lock is held.
MMRESULT markQueued(LPWAVEHDR header, UINT size);
// Closes an open device of either kind: WAVERR_STILLPLAYING while headers are queued; otherwise
// `forget(state)` drops the device from the shared state under its lock, the device's thread is
// stopped and joined, and the device is deleted.
template <class Device, class Forget>
MMRESULT closeDevice(Device* device, Forget forget) {
  {
    std::lock_guard<std::mutex> hold(device->lock);
    if (!device->queue.empty()) return WAVERR_STILLPLAYING;
  }
  {
    std::lock_guard<std::mutex> hold(waveState().lock);
    forget(waveState());
  }
  device->stop.store(true, std::memory_order_release);
  device->thread.join();
  delete device;
  return MMSYSERR_NOERROR;
}
// Signals the event of a CALLBACK_EVENT device.
void signalCallback(DWORD flags, DWORD_PTR callback);
