// Yuy2Row_scalar.cpp - the reference YUY2 row conversion, one pair at a time.
#include "platform/ddraw/Pixels.h"
#include "platform/ddraw/Yuy2Row_twins.h"

namespace kvddraw {

void yuy2Row_scalar(const uint8_t* pairs, int64_t pairCount, uint32_t* out) {
  for (int64_t i = 0; i < pairCount; ++i, pairs += 4, out += 2) {
    out[0] = rgbOfYCbCr(pairs[0], pairs[1], pairs[3]);
    out[1] = rgbOfYCbCr(pairs[2], pairs[1], pairs[3]);
  }
}

}  // namespace kvddraw
