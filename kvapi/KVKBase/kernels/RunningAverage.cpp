// RunningAverage.cpp - selector of the running average twins.
#include "kvapi/KVKBase/kernels/RunningAverage_twins.h"

// Forwards a whole call to one twin from kRunningAverageTwins, picked on the first call and kept
// in a function-local static afterwards.
void mmxRunningAverage(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch, uint8_t* age,
                       int32_t agePitch, uint32_t width, uint32_t rows) {
  static const RunningAverageFn fn = pickKernelTwin(kRunningAverageTwins);
  fn(image, imagePitch, average, averagePitch, age, agePitch, width, rows);
}
