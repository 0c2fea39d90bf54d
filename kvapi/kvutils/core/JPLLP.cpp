// JPLLP.cpp - the square-law loop's windows and evaluation.
#include "kvapi/kvutils/core/JPLLP.h"

#include <algorithm>

#include "kvapi/kvutils/core/PLLArithmetic.h"

// Collects a window of samples after the warm-up, squares the window's error while keeping its
// sign, and clamps the scaled result into the target. Every update then moves the output one step
// toward that target, also between windows. Changing the gain or resetting starts again from zero.
JPLLP::JPLLP(int32_t nominal, int32_t, int32_t maximum, int32_t minimumMagnitude, int32_t warmupCount,
             int32_t stepLimit, int32_t gainHundredths, int32_t, int32_t stepInterval)
    : JPLL(nominal, maximum, minimumMagnitude, warmupCount, stepLimit, stepInterval) {
  // The division truncates: 250 gives gain 2, and anything from 0 to 99 gives 0.
  setGain(gainHundredths / 100, 3);
}

void JPLLP::clear() { sampleCount = current = target = warmupCounter = stepCounter = 0; }

void JPLLP::setGain(int32_t newGain, int32_t newWindow) {
  JAutoLock hold(lock);
  gain = newGain;
  // The cap keeps sampleCount inside the samples array.
  window = std::min(newWindow, kMaxWindow);
  clear();
}

void JPLLP::reset(int32_t) {
  JAutoLock hold(lock);
  clear();
}

int32_t JPLLP::update(int32_t sample) {
  int32_t wanted;
  {
    JAutoLock hold(lock);
    if (warmupCounter < warmupCount) {
      ++warmupCounter;
    } else if (window > 0) {
      samples[sampleCount++] = sample;
      if (sampleCount >= window) {
        int64_t sum = 0;
        for (int32_t i = 0; i < window; ++i) sum += samples[i];
        const int64_t e = sum - int64_t{nominal} * window;
        const int64_t sign = e < 1 ? -1 : 1;
        // e^2 can pass 2^63 only for errors beyond 3 x 10^9; those saturate anyway.
        const int64_t bounded = std::clamp<int64_t>(e, -3000000000LL, 3000000000LL);
        // With gain 2, nominal 100, window 3 and a sum of 306, e is 6 and t is 2 * 36 / 9 = 8.
        const int64_t t = pllQuotient(sign * gain * bounded * bounded, int64_t{window} * window);
        target = pllNarrow(std::clamp<int64_t>(t, -int64_t{minimumMagnitude}, maximum));
        sampleCount = 0;
        warmupCounter = 0;
      }
    }
    wanted = target;
  }
  return applyTarget(wanted, current, stepCounter);
}
