// ThresholdFilter_scalar.cpp - the comb measure and the reference line step.
#include "kvapi/KVKBase/ThresholdFilter_twins.h"

namespace {

// Scores a pixel's combing from itself and its two vertical neighbours, then corrects the pixels
// of a line whose weighted sum of three scores exceeds the limit.
int32_t sat16(int32_t v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; }

inline uint8_t averageUp(int32_t above, int32_t below) { return static_cast<uint8_t>((above + below + 1) >> 1); }

}  // namespace

int32_t thresholdComb(const uint8_t* row, ptrdiff_t pitch, int32_t x, int32_t t2Term) {
  const int32_t a = row[x - pitch], b = row[x], c = row[x + pitch];
  // With a = c = 100 and b = 140 the product is 400 and the spread 0.
  const int32_t product = ((a - b) * (c - b)) >> 2;  // arithmetic: the floor of the quarter
  const int32_t spread = static_cast<int32_t>((int64_t{a - c} * (a - c) * t2Term) >> 16);
  return sat16(product - spread);
}

void thresholdLine_scalar(const ThresholdLine& l, int32_t x0) {
  for (int32_t x = x0; x < l.width; ++x) {
    const int32_t mLine = thresholdComb(l.row, l.yPitch, x, l.t2Term);
    const int32_t mBelow = l.hasBelow ? thresholdComb(l.row + l.yPitch, l.yPitch, x, l.t2Term) : 0;
    const int32_t s = sat16(sat16(sat16(2 * mLine) + l.above[x]) + mBelow);
    // Saved before the pixel changes, because the measure below reads it as its upper neighbour
    // and the next step needs the uncorrected value.
    l.above[x] = static_cast<int16_t>(mBelow);
    if (s <= l.limit) continue;
    // The unpaired last pixel of an odd width leaves chroma alone.
    if (x % 2 == 0 && x + 1 < l.width) {
      const int32_t cx = x / 2;
      l.cb[cx] = averageUp(l.cb[cx - l.chromaPitch], l.cb[cx + l.chromaPitch]);
      l.cr[cx] = averageUp(l.cr[cx - l.chromaPitch], l.cr[cx + l.chromaPitch]);
    }
    l.row[x] = averageUp(l.row[x - l.yPitch], l.row[x + l.yPitch]);
  }
}
