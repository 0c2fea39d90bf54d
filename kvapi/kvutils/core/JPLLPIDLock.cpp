// JPLLPIDLock.cpp - the proportional-integral loop's windows, evaluation and lock detection.
#include "kvapi/kvutils/core/JPLLPIDLock.h"

#include <algorithm>

#include "kvapi/kvutils/core/PLLArithmetic.h"

namespace {

// Turns each window's error and an accumulated integral into a target correction, using one set of
// gain, window and divisor while searching and another while locked. update gathers the samples
// and calls evaluate when a window is full; evaluate also counts good windows to enter the locked
// state and bad ones to leave it. The constructor and reset both go through configure, which
// clears the state and starts searching.
constexpr int32_t kLockWindows = 5;
// The count has to exceed this, so the third bad window in a row ends the lock.
constexpr int32_t kUnlockWindows = 2;

}  // namespace

JPLLPIDLock::JPLLPIDLock(int32_t nominal, int32_t divisor, int32_t maximum, int32_t minimumMagnitude,
                         int32_t warmupCount, int32_t stepLimit, int32_t searching, int32_t locked,
                         int32_t stepInterval)
    : JPLL(nominal, maximum, minimumMagnitude, warmupCount, stepLimit, stepInterval),
      searchingConstant(searching == 0 ? 10000 : searching),
      lockedConstant(locked) {
  configureFrom(divisor);
}

void JPLLPIDLock::configureFrom(int32_t divisor) {
  // A searching constant of 10000 with divisor 100 gives gain 200 and integral divisor 1. A
  // constant above 10000 gives integral divisor 0, which drops the integral term.
  configure(pllNarrow(pllQuotient(2 * int64_t{searchingConstant}, divisor)), 100,
            pllNarrow(pllQuotient(10000, searchingConstant)),
            pllNarrow(pllQuotient(2 * int64_t{lockedConstant}, divisor)), 100,
            pllNarrow(pllQuotient(10000, lockedConstant)));
}

void JPLLPIDLock::reset(int32_t divisor) { configureFrom(divisor); }

void JPLLPIDLock::configure(int32_t sGain, int32_t sWindow, int32_t sDivisor, int32_t lGain, int32_t lWindow,
                            int32_t lDivisor) {
  JAutoLock hold(lock);
  searchingGain = sGain;
  searchingWindow = std::min(sWindow, kMaxWindow);
  searchingIntegralDivisor = sDivisor;
  lockedGain = lGain;
  lockedWindow = std::min(lWindow, kMaxWindow);
  lockedIntegralDivisor = lDivisor;
  sampleCount = integral = current = target = filtered = lockCounter = warmupCounter = stepCounter = 0;
  locked = false;
  windowInUse = searchingWindow;
}

// Runs under the lock taken by update.
void JPLLPIDLock::evaluate() {
  const int64_t w = windowInUse;
  int64_t sum = 0;
  for (int32_t i = 0; i < windowInUse; ++i) sum += samples[i];
  const int64_t e = sum - int64_t{nominal} * w;
  const int64_t gain = locked ? lockedGain : searchingGain;
  const int64_t divisor = locked ? lockedIntegralDivisor : searchingIntegralDivisor;
  int64_t t = pllQuotient((pllQuotient(integral, divisor) + e) * gain, w);
  // An error beyond 20 per sample goes straight to a limit. The integral and the filtered value
  // stay unchanged at a limit, so they do not build up while the output cannot follow.
  if (e < -20 * w || t < -int64_t{minimumMagnitude}) {
    t = -int64_t{minimumMagnitude};
  } else if (e > 20 * w || t > maximum) {
    t = maximum;
  } else {
    integral = pllNarrow(integral + e);
    filtered = pllNarrow(pllQuotient(t + 2 * int64_t{filtered}, 3));
  }
  target = pllNarrow(t);
  sampleCount = 0;
  warmupCounter = 0;

  if (!locked) {
    if (target == maximum || target == -minimumMagnitude) {
      lockCounter = 0;
      return;
    }
    const int64_t d = int64_t{current} - target;
    // The applied correction must be nearer to the target than a fifth of the locked constant:
    // 1000 allows differences below 200, and a constant below 5 can never lock.
    const int64_t l = lockedConstant / 5;
    if (-l < d && d < l && -3 * w <= e && e <= 3 * w)
      ++lockCounter;
    else
      lockCounter = 0;
    if (lockCounter >= kLockWindows) {
      locked = true;
      windowInUse = lockedWindow;
      lockCounter = 0;
      const int64_t lw = lockedWindow, ld = lockedIntegralDivisor;
      // Inverts the formula for t so that the locked loop continues near the filtered correction.
      // With filtered 10, window 100, divisor 10, gain 20 and e 0 the integral becomes 500, and
      // (500 / 10) * 20 / 100 is 10 again.
      integral = pllNarrow(pllQuotient(filtered * lw * ld, lockedGain) - pllQuotient(lw * ld * e, searchingWindow));
    }
    return;
  }
  // Wider than the 3 per sample needed to lock, so small variations do not toggle the state.
  if (-4 * w <= e && e <= 4 * w)
    lockCounter = 0;
  else
    ++lockCounter;
  if (lockCounter > kUnlockWindows) {
    integral = 0;
    lockCounter = 0;
    locked = false;
    windowInUse = searchingWindow;
  }
}

int32_t JPLLPIDLock::update(int32_t sample) {
  int32_t wanted;
  {
    JAutoLock hold(lock);
    if (warmupCounter < warmupCount) {
      ++warmupCounter;
    } else if (windowInUse > 0) {
      samples[sampleCount++] = sample;
      if (sampleCount >= windowInUse) evaluate();
    }
    // Copied under the lock, since the step below runs without it.
    wanted = target;
  }
  return applyTarget(wanted, current, stepCounter);
}
