// mmsystem.h - the waveform audio devices and the multimedia timer, as the system calls them.
//
// Devices are simulated and paced in real time by the layer's wait clock (so a test time scale
// speeds them up). Settings, read from the environment at each call that opens or counts:
//   KV_WAVEOUT_DEVICES  number of output devices (default 1; 0 = none)
//   KV_WAVEOUT_FILE     a WAV file that output device 0 writes what it plays to (device n > 0
//                       writes to the same name followed by ".n"); unset = discard
//   KV_WAVEIN_DEVICES   number of input devices (default 1; 0 = none)
//   KV_WAVEIN_SOURCE    what input devices record: "silence" (default), "tone:<hertz>", or the
//                       path of a PCM WAV file (its format must be the opened format; silence
//                       follows its end)
// An output device plays the headers written to it in order at the format's byte rate, with the
// device volume applied to the samples (low word left, high word right, 0xFFFF = unity), and
// marks each done when played. An input device fills the added headers in order, each when its
// duration has passed, and signals the event given to waveInOpen (CALLBACK_EVENT). Headers hold
// process addresses, so WAVEHDR is pointer-sized here. Only PCM of 8 or 16 bits, 1 or 2
// channels and 1000 to 192000 Hz opens; other formats give WAVERR_BADFORMAT.
//
// Thread safety: every function may be called from any thread; a device's own thread runs
// beside the callers and changes header flags under the device lock.
#pragma once

#include <atomic>

#include "platform/kernel/base/types.h"
#include "platform/winmm/mmerror.h"

struct WaveOutDevice;
struct WaveInDevice;
using HWAVEOUT = WaveOutDevice*;
using HWAVEIN = WaveInDevice*;
using LPHWAVEOUT = HWAVEOUT*;
using LPHWAVEIN = HWAVEIN*;

inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr WORD WAVE_FORMAT_PCM = 1;
inline constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_EVENT = 0x00050000;

inline constexpr DWORD WHDR_DONE = 0x00000001;
inline constexpr DWORD WHDR_PREPARED = 0x00000002;
inline constexpr DWORD WHDR_BEGINLOOP = 0x00000004;
inline constexpr DWORD WHDR_ENDLOOP = 0x00000008;
inline constexpr DWORD WHDR_INQUEUE = 0x00000010;

inline constexpr DWORD WAVECAPS_VOLUME = 0x0004;
inline constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;
inline constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x0020;

inline constexpr UINT TIME_MS = 0x0001;
inline constexpr UINT TIME_SAMPLES = 0x0002;
inline constexpr UINT TIME_BYTES = 0x0004;

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

struct WAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  CHAR szPname[32];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};
static_assert(sizeof(WAVEOUTCAPSA) == 52);

struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  CHAR szPname[32];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};

struct MMTIME {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
    DWORD ticks;
  } u;
};

struct TIMECAPS {
  UINT wPeriodMin;
  UINT wPeriodMax;
};

// True once the device has marked `header` done. Callers poll a queued header's flags while the
// device thread sets them: this reads them with acquire order, so the header's data (and, for
// input, dwBytesRecorded) is complete when it answers true.
inline bool waveHeaderDone(WAVEHDR& header) {
  return std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire) & WHDR_DONE;
}

// Output. Each returns MMSYSERR_NOERROR or: MMSYSERR_INVALHANDLE for a handle that is not open,
// MMSYSERR_INVALPARAM for a null pointer or a short record, WAVERR_UNPREPARED for a header
// written unprepared, WAVERR_STILLPLAYING for a header still queued (unprepare) or a device
// with queued headers (close).
UINT waveOutGetNumDevs();
// `device` is a device number or WAVE_MAPPER: MMSYSERR_BADDEVICEID beyond the count,
// MMSYSERR_NODRIVER without devices.
MMRESULT waveOutGetDevCapsA(UINT_PTR device, WAVEOUTCAPSA* caps, UINT size);
// Opens `device` (or WAVE_MAPPER: device 0) with `format`; with WAVE_FORMAT_QUERY only checks.
// Callbacks: CALLBACK_NULL, or CALLBACK_EVENT with the event handle in `callback`.
MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT waveOutClose(HWAVEOUT handle);
MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT handle);
MMRESULT waveOutRestart(HWAVEOUT handle);
// Marks every queued header done and sets the position back to 0.
MMRESULT waveOutReset(HWAVEOUT handle);
// The bytes (TIME_BYTES) or sample frames (TIME_SAMPLES) played since open or reset; other
// types are answered in bytes.
MMRESULT waveOutGetPosition(HWAVEOUT handle, MMTIME* time, UINT size);
// `handle` is an open handle or, cast, a device number. The volume word is kept per device.
MMRESULT waveOutGetVolume(HWAVEOUT handle, DWORD* volume);
MMRESULT waveOutSetVolume(HWAVEOUT handle, DWORD volume);

// Input. Errors as for output; an input device already open gives MMSYSERR_ALLOCATED.
UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT_PTR device, WAVEINCAPSA* caps, UINT size);
MMRESULT waveInOpen(LPHWAVEIN out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
MMRESULT waveInClose(HWAVEIN handle);
MMRESULT waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN handle);
// Stops recording; queued headers stay queued.
MMRESULT waveInStop(HWAVEIN handle);
// Stops recording and marks every queued header done (with what it holds), signalling the event.
MMRESULT waveInReset(HWAVEIN handle);

// The multimedia timer: resolution 1 to 1000000 ms. Begin and end periods are counted; a
// period outside that range gives TIMERR_NOCANDO.
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
// Milliseconds of the wait clock, wrapping at 2^32.
DWORD timeGetTime();
