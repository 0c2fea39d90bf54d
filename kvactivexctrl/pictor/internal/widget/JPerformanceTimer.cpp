// JPerformanceTimer.cpp - lap times from the performance counter.
#include "kvactivexctrl/pictor/internal/widget/JPerformanceTimer.h"

#include "platform/kernel/systime.h"

namespace {

// Reads the performance counter and gives differences in ticks or seconds; start takes the first
// reading and each lap begins where the last one ended.
int64_t counterFrequency() {
  LARGE_INTEGER value = {};
  QueryPerformanceFrequency(&value);
  // The fallback of 1 keeps ticksToSeconds from dividing by zero.
  return value.QuadPart > 0 ? value.QuadPart : 1;
}

}  // namespace

JPerformanceTimer::JPerformanceTimer() : frequency(counterFrequency()) {}

int64_t JPerformanceTimer::read() {
  LARGE_INTEGER value = {};
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

void JPerformanceTimer::start() { current = read(); }

int64_t JPerformanceTimer::lap() {
  // Moved before the new reading, so no time is lost between laps.
  previous = current;
  current = read();
  return current - previous;
}

double JPerformanceTimer::lapSeconds() { return ticksToSeconds(lap()); }
