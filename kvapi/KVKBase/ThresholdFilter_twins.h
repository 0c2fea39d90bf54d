// ThresholdFilter_twins.h - the line step of the comb filter and its twins.
//
// The driver computes the measures of line 1 once, then hands each corrected line to a line step.
// A line step corrects pixels [x0, width) of one line and replaces above[x] (the measures of the
// line above) by the measures of the line below, or 0 where there is none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

struct ThresholdLine {
  uint8_t* row;  // the corrected luma line; the lines above and below are one pitch away
  uint8_t* cb;   // its Cb and Cr lines
  uint8_t* cr;
  ptrdiff_t yPitch;
  ptrdiff_t chromaPitch;
  int32_t width;
  bool hasBelow;
  int32_t t2Term;  // 4 x T2^2
  int32_t limit;   // T1^2
  int16_t* above;
};

using ThresholdLineFn = void (*)(const ThresholdLine& line, int32_t x0);

// The comb measure of pixel x of the line at `row`.
int32_t thresholdComb(const uint8_t* row, ptrdiff_t pitch, int32_t x, int32_t t2Term);

void thresholdLine_scalar(const ThresholdLine& line, int32_t x0);
void thresholdLine_sse2(const ThresholdLine& line, int32_t x0);

inline constexpr KernelTwin<ThresholdLineFn> kThresholdLineTwins[] = {
    {"sse2", KernelIsa::kSse2, thresholdLine_sse2}, {"scalar", KernelIsa::kScalar, thresholdLine_scalar}};

// The filter with a given line step, for the twin checks.
void thresholdFilterWith(ThresholdLineFn step, uint8_t* y, int32_t yPitch, uint8_t* cb, uint8_t* cr,
                         int32_t chromaPitch, int32_t width, int32_t height, int32_t t1, int32_t t2);
