// JPLLP.h - the square-law clock-recovery loop: target = sign x gain x e^2 / window^2.
//
// Thread safety: as JPLL.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/JPLL.h"

class JPLLP : public JPLL {
 public:
  static constexpr int32_t kMaxWindow = 100;

  // Gain := gainHundredths / 100, window 3. The two ignored arguments keep createPLL's order.
  JPLLP(int32_t nominal, int32_t ignored, int32_t maximum, int32_t minimumMagnitude, int32_t warmupCount,
        int32_t stepLimit, int32_t gainHundredths, int32_t ignoredToo, int32_t stepInterval);

  // Stores the gain and min(window, 100) and clears the running state.
  void setGain(int32_t gain, int32_t window);
  int32_t update(int32_t sample) override;
  bool isLocked() override { return true; }
  int32_t output() override { return current; }
  // Clears the running state; the argument is not used.
  void reset(int32_t value) override;
  int32_t getWindow() const { return window; }

 private:
  void clear();

  int32_t gain = 0;
  int32_t window = 0;
  int32_t samples[kMaxWindow] = {};
  int32_t sampleCount = 0;
  int32_t current = 0;
  int32_t target = 0;
  int32_t warmupCounter = 0;
  int32_t stepCounter = 0;
  JMutex lock;
};
