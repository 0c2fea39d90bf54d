// SumDiff.cpp - selector of the sum-and-difference twins.
#include "kvapi/KVKBase/kernels/SumDiff_twins.h"

// Passes each call to a twin picked once per pixel size and kept in a function-local static.
void mmxSumDiff8(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch, int32_t dstPitch,
                 uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  static const SumDiffFn fn = pickKernelTwin(kSumDiff8Twins);
  fn(a, b, sum, diff, srcPitch, dstPitch, x0, x1, y0, y1);
}

// Columns stay in two-byte pixels here; the AVX2 and scalar twins double x0 and x1 themselves.
void mmxSumDiff16(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch, int32_t dstPitch,
                  uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  static const SumDiffFn fn = pickKernelTwin(kSumDiff16Twins);
  fn(a, b, sum, diff, srcPitch, dstPitch, x0, x1, y0, y1);
}
