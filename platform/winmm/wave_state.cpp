// wave_state.cpp - settings, format checks and the shared state of the simulated devices.
#include "platform/winmm/wave_state_internal.h"

#include <atomic>
#include <cstdlib>

#include "platform/kernel/sync.h"

namespace {

// Reads the device settings from the environment, judges formats and device numbers, and holds the
// one WaveState in which open devices are registered. It also moves a buffer header through its
// flags: prepareHeader sets WHDR_PREPARED, markQueued adds WHDR_INQUEUE, markDone swaps that for
// WHDR_DONE, and unprepareHeader refuses while the header is queued. Settings are not cached, so a
// changed variable takes effect at the next readWaveSettings.
std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

UINT countSetting(const char* name, UINT fallback) {
  const std::string text = environmentValue(name);
  if (text.empty()) return fallback;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Clamps to 0..32, so "-3" gives 0 and "100" gives 32. Text without a number parses as 0, which
  // means no devices; the fallback applies just to an unset or empty variable.
  return value < 0 ? 0 : static_cast<UINT>(value > 32 ? 32 : value);
}

}  // namespace

WaveSettings readWaveSettings() {
  WaveSettings settings;
  settings.outputs = countSetting("KV_WAVEOUT_DEVICES", 1);
  settings.outputFile = environmentValue("KV_WAVEOUT_FILE");
  settings.inputs = countSetting("KV_WAVEIN_DEVICES", 1);
  const std::string source = environmentValue("KV_WAVEIN_SOURCE");
  if (!source.empty()) settings.inputSource = source;
  return settings;
}

MMRESULT checkPcmFormat(const WAVEFORMATEX* f) {
  if (f == nullptr) return MMSYSERR_INVALPARAM;
  // For 44100 Hz, 16-bit stereo the block align must be 2 * 16 / 8 = 4 and the byte rate 44100 * 4
  // = 176400. A format that passes has a nonzero block align, which the devices divide by.
  const bool ok = f->wFormatTag == WAVE_FORMAT_PCM && (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
                  (f->nChannels == 1 || f->nChannels == 2) && f->nSamplesPerSec >= 1000 &&
                  f->nSamplesPerSec <= 192000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
                  f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
  return ok ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

MMRESULT resolveDevice(UINT device, UINT count, UINT* index) {
  if (count == 0) return device == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
  if (device == WAVE_MAPPER) device = 0;
  if (device >= count) return MMSYSERR_BADDEVICEID;
  *index = device;
  return MMSYSERR_NOERROR;
}

WaveState& waveState() {
  static WaveState state;
  return state;
}

DWORD outputVolume(UINT index) {
  WaveState& state = waveState();
  // The mutex is not recursive, so the caller must not hold the state lock here.
  std::lock_guard<std::mutex> hold(state.lock);
  const auto found = state.volumes.find(index);
  return found == state.volumes.end() ? 0xFFFFFFFFu : found->second;
}

void markDone(WAVEHDR* header) {
  std::atomic_ref<DWORD> flags(header->dwFlags);
  // The load and the store are separate steps, so another flag change between them would be lost;
  // callers hold the device lock to prevent that.
  flags.store((flags.load(std::memory_order_relaxed) & ~WHDR_INQUEUE) | WHDR_DONE, std::memory_order_release);
}

MMRESULT prepareHeader(std::mutex& deviceLock, LPWAVEHDR header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(deviceLock);
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT unprepareHeader(std::mutex& deviceLock, LPWAVEHDR header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> hold(deviceLock);
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT markQueued(LPWAVEHDR header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // WHDR_PREPARED survives markDone, so a finished header can be queued again without a new
  // prepare.
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  return MMSYSERR_NOERROR;
}

void signalCallback(DWORD flags, DWORD_PTR callback) {
  if ((flags & 0x00070000) == CALLBACK_EVENT && callback != 0) SetEvent(static_cast<HANDLE>(callback));
}
