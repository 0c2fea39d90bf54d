// JRateMeter.h - the rate of a repeated event over its last N-1 intervals.
//
// A ring of N counter readings; each tick stores one and returns (N-1) x frequency / (newest -
// oldest), events per second. Until N readings exist the oldest slot still holds 0, so the first
// N-1 results are near 0. The widget's rendering thread ticks a meter of N = 25 once per shown
// frame.
//
// Thread safety: none; one meter belongs to one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kvactivexctrl/pictor/internal/widget/JPerformanceTimer.h"

class JRateMeter : public JPerformanceTimer {
 public:
  // REQUIRES: n >= 2.
  explicit JRateMeter(int n);

  // Stores a reading; the rate over the ring (0 when the readings do not differ).
  double tick();

 private:
  // The counter reading of one tick; a seam for tests.
  virtual int64_t readCounter() { return read(); }

  std::vector<int64_t> ring;
  int newest = -1;
  int oldest = 0;
  int count;
  double scaledFrequency;
};
