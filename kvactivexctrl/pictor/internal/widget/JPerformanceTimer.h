// JPerformanceTimer.h - lap times from the performance counter.
//
// Holds the counter's frequency and two readings, previous and current (both 0 until start).
//
// Thread safety: none; one timer belongs to one thread.
#pragma once

#include <cstdint>

class JPerformanceTimer {
 public:
  JPerformanceTimer();

  // Reads the counter into current.
  void start();
  // previous takes current, current takes a new reading; the difference in ticks.
  int64_t lap();
  // The same difference in seconds.
  double lapSeconds();

  // The counter now.
  static int64_t read();
  // Seconds from reading `from` to reading `to`.
  double secondsBetween(int64_t from, int64_t to) const { return ticksToSeconds(to - from); }
  double ticksToSeconds(int64_t ticks) const { return static_cast<double>(ticks) / static_cast<double>(frequency); }
  int64_t getFrequency() const { return frequency; }

 protected:
  int64_t frequency;
  int64_t previous = 0;
  int64_t current = 0;
};
