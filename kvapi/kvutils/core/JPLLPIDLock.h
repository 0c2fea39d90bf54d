// JPLLPIDLock.h - the proportional-integral clock-recovery loop with lock detection.
//
// While searching it uses wide gains; once five windows in a row have a small error and a target
// close to the applied correction it locks and switches to narrow gains, starting its integral
// from the filtered correction; three windows with a large error unlock it again.
//
// Thread safety: as JPLL.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/JPLL.h"

class JPLLPIDLock : public JPLL {
 public:
  static constexpr int32_t kMaxWindow = 100;

  // Searching constant 0 means 10000. Then configure(2 x searching / divisor, 100,
  // 10000 / searching, 2 x locked / divisor, 100, 10000 / locked).
  JPLLPIDLock(int32_t nominal, int32_t divisor, int32_t maximum, int32_t minimumMagnitude, int32_t warmupCount,
              int32_t stepLimit, int32_t searchingConstant, int32_t lockedConstant, int32_t stepInterval);

  // Stores the gains (windows capped at 100) and clears the running state; searching again.
  void configure(int32_t searchingGain, int32_t searchingWindow, int32_t searchingIntegralDivisor, int32_t lockedGain,
                 int32_t lockedWindow, int32_t lockedIntegralDivisor);
  int32_t update(int32_t sample) override;
  bool isLocked() override { return locked; }
  int32_t output() override { return current; }
  // Takes `divisor` as the new divisor and configures again from the kept time constants.
  void reset(int32_t divisor) override;

 private:
  void configureFrom(int32_t divisor);
  void evaluate();

  int32_t searchingGain = 0;
  int32_t searchingWindow = 0;
  int32_t searchingIntegralDivisor = 0;
  int32_t lockedGain = 0;
  int32_t lockedWindow = 0;
  int32_t lockedIntegralDivisor = 0;
  int32_t searchingConstant;
  int32_t lockedConstant;
  int32_t samples[kMaxWindow] = {};
  int32_t sampleCount = 0;
  int32_t integral = 0;
  int32_t windowInUse = 0;
  bool locked = false;
  int32_t current = 0;
  int32_t target = 0;
  int32_t filtered = 0;
  int32_t lockCounter = 0;
  int32_t warmupCounter = 0;
  int32_t stepCounter = 0;
  JMutex lock;
};
