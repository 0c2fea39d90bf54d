// ThresholdFilter.cpp - the comb filter's line walk and the choice of its line step.
#include "kvapi/KVKBase/ThresholdFilter.h"

#include "kvapi/KVKBase/LeakArray.h"
#include "kvapi/KVKBase/ThresholdFilter_twins.h"

void thresholdFilterWith(ThresholdLineFn step, uint8_t* y, int32_t yPitch, uint8_t* cb, uint8_t* cr,
                         int32_t chromaPitch, int32_t width, int32_t height, int32_t t1, int32_t t2) {
  if (width <= 0 || height < 3) return;
  const int32_t t2Term = 4 * t2 * t2;
  LeakArray<int16_t> above(static_cast<size_t>(width));  // measures of the line above the corrected one
  for (int32_t x = 0; x < width; ++x) above[x] = static_cast<int16_t>(thresholdComb(y + yPitch, yPitch, x, t2Term));
  for (int32_t lineIndex = 2; lineIndex + 1 < height; lineIndex += 2) {
    const ThresholdLine line{y + ptrdiff_t{lineIndex} * yPitch,
                             cb + ptrdiff_t{lineIndex} * chromaPitch,
                             cr + ptrdiff_t{lineIndex} * chromaPitch,
                             yPitch,
                             chromaPitch,
                             width,
                             lineIndex + 2 < height,
                             t2Term,
                             t1 * t1,
                             above.data()};
    step(line, 0);
  }
}

void sse2ThresholdFilter(uint8_t* y, int32_t yPitch, uint8_t* cb, uint8_t* cr, int32_t chromaPitch, int32_t width,
                         int32_t height, int32_t t1, int32_t t2) {
  // Chosen once, on the first call.
  static const ThresholdLineFn step = pickKernelTwin(kThresholdLineTwins);
  thresholdFilterWith(step, y, yPitch, cb, cr, chromaPitch, width, height, t1, t2);
}
