// LineAverage_scalar.cpp - the reference weighted blend.
#include "kvapi/kvcodec/kernels/pixels/LineAverage_twins.h"

namespace kvkernels {

// Blends one byte at a time in int, so any n works, including the short tail of a vector twin; 200
// and 100 give 150 + 25 = 175.
void WeightedBlend_scalar(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, bool, const uint8_t*) {
  for (size_t i = 0; i < n; ++i) {
    const int sum = ((a[i] + b[i]) >> 1) + ((a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]) >> 2);
    out[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
}

}  // namespace kvkernels
