// JPLL.h - a clock-recovery loop: a periodic measurement in, a slowly changing bounded correction out.
//
// A loop averages windows of samples, each window preceded by warm-up-count ignored samples, and
// turns the error of a window (sum - nominal x window) into a target correction between
// -minimum magnitude and maximum. The applied correction moves toward the target by at most the
// step limit per step (no limit when 0 or less), one step every step interval + 1 calls.
// createPLL makes a loop by kind: 0 or 1 a square-law loop (JPLLP), 3 a proportional-integral
// loop with lock detection (JPLLPIDLock). All arithmetic is integer; quotients truncate toward
// zero, and a quotient by zero counts as 0.
//
// Thread safety: update, reset and the subclasses' configuration take the loop's lock around the
// window evaluation; the step toward the target and setNominal are not locked, so one thread
// calls update.
#pragma once

#include <cstdint>

class JPLL {
 public:
  JPLL(int32_t nominal, int32_t maximum, int32_t minimumMagnitude, int32_t warmupCount, int32_t stepLimit,
       int32_t stepInterval)
      : nominal(nominal),
        maximum(maximum),
        minimumMagnitude(minimumMagnitude),
        warmupCount(warmupCount),
        stepLimit(stepLimit),
        stepInterval(stepInterval) {}
  virtual ~JPLL() = default;
  JPLL(const JPLL&) = delete;
  JPLL& operator=(const JPLL&) = delete;

  // Takes one sample; returns the correction to apply now.
  virtual int32_t update(int32_t sample) = 0;
  virtual bool isLocked() = 0;
  // The correction to apply now, without a new sample.
  virtual int32_t output() = 0;
  // Restarts the loop (the argument's meaning is the subclass's).
  virtual void reset(int32_t value) = 0;
  virtual int32_t getNominal() { return nominal; }
  virtual void setNominal(int32_t value) { nominal = value; }

 protected:
  // One step of `current` toward `target` under the step limit and interval; returns `current`.
  int32_t applyTarget(int32_t target, int32_t& current, int32_t& stepCounter) const;

  int32_t nominal;
  int32_t maximum;
  int32_t minimumMagnitude;
  int32_t warmupCount;
  int32_t stepLimit;
  int32_t stepInterval;
};

// A new loop owned by the caller: kind 0 or 1 a JPLLP (gain in hundredths from `searching`),
// kind 3 a JPLLPIDLock (time constants `searching` and `locked`); null for any other kind.
JPLL* createPLL(int32_t nominal, int32_t divisor, int32_t maximum, int32_t minimumMagnitude, int32_t warmupCount,
                int32_t stepLimit, int32_t searching, int32_t locked, int32_t kind, int32_t stepInterval);
