// JPLL.cpp - the slew-limited step toward the target, and the loop factory.
#include "kvapi/kvutils/core/JPLL.h"

#include "kvapi/kvutils/core/JPLLP.h"
#include "kvapi/kvutils/core/JPLLPIDLock.h"

// Moves the applied correction toward its target at a limited rate, and creates the loop that a
// kind number selects.
int32_t JPLL::applyTarget(int32_t target, int32_t& current, int32_t& stepCounter) const {
  if (target == current) return current;
  if (stepLimit > 0) {
    // An interval of 2 makes two calls return the old value and the third one step; calls with the
    // target already reached do not count.
    if (stepCounter < stepInterval) {
      ++stepCounter;
      return current;
    }
    stepCounter = 0;
    // The difference of two 32-bit values may need 64 bits. From 0 to 25 with limit 10 the steps
    // give 10, 20, 25.
    const int64_t distance = int64_t{target} - current;
    if (distance > stepLimit) return current += stepLimit;
    if (distance < -int64_t{stepLimit}) return current -= stepLimit;
  }
  return current = target;
}

JPLL* createPLL(int32_t nominal, int32_t divisor, int32_t maximum, int32_t minimumMagnitude, int32_t warmupCount,
                int32_t stepLimit, int32_t searching, int32_t locked, int32_t kind, int32_t stepInterval) {
  switch (kind) {
    case 0:
    case 1:
      return new JPLLP(nominal, divisor, maximum, minimumMagnitude, warmupCount, stepLimit, searching, locked,
                       stepInterval);
    case 3:
      return new JPLLPIDLock(nominal, divisor, maximum, minimumMagnitude, warmupCount, stepLimit, searching, locked,
                             stepInterval);
    default: return nullptr;
  }
}
