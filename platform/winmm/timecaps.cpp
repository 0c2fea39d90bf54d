// timecaps.cpp - the multimedia timer's resolution and periods.
#include "platform/kernel/clock_internal.h"
#include "platform/winmm/mmsystem.h"
#include "platform/winmm/wave_state_internal.h"

namespace {

// Answers the timer's range, period and time calls. Periods are only counted, under the wave
// state's lock, so an end need not name the same period as its begin.
constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
  if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = kPeriodMin;
  caps->wPeriodMax = kPeriodMax;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  if (period < kPeriodMin || period > kPeriodMax) return TIMERR_NOCANDO;
  std::lock_guard<std::mutex> hold(waveState().lock);
  ++waveState().timePeriods;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  if (period < kPeriodMin || period > kPeriodMax) return TIMERR_NOCANDO;
  std::lock_guard<std::mutex> hold(waveState().lock);
  // An end without an open begin fails here and leaves the count at 0.
  if (waveState().timePeriods == 0) return TIMERR_NOCANDO;
  --waveState().timePeriods;
  return TIMERR_NOERROR;
}

// The cast keeps the low 32 bits, so the result wraps after about 49.7 days.
DWORD timeGetTime() { return static_cast<DWORD>(kvkernel::waitClockNs() / kvkernel::kNsPerMs); }
