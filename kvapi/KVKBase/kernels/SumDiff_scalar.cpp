// SumDiff_scalar.cpp - reference sums and differences, one byte at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/SumDiff.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

// Computes both results for a byte in int and clamps them on store, reading from the source area
// and writing to destinations that begin at their own row 0.
void mmxSumDiff8_scalar(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                        int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  for (uint32_t y = y0; y < y1; ++y) {
    const uint8_t* ra = areaRow(a, srcPitch, y) + x0;
    const uint8_t* rb = areaRow(b, srcPitch, y) + x0;
    // Rows are counted from y0, so source row y0 lands on destination row 0.
    uint8_t* rs = areaRow(sum, dstPitch, y - y0);
    uint8_t* rd = areaRow(diff, dstPitch, y - y0);
    for (uint32_t i = 0; i < x1 - x0; ++i) {
      // For a = 250 and b = 250 the sum is 372 and is stored as 255; the difference is 128,
      // meaning zero.
      rs[i] = static_cast<uint8_t>(std::clamp(ra[i] + rb[i] - 128, 0, 255));
      rd[i] = static_cast<uint8_t>(std::clamp(ra[i] - rb[i] + 128, 0, 255));
    }
  }
}

// Doubled columns turn pixels into bytes; rows and pitches need no change.
void mmxSumDiff16_scalar(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                         int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  mmxSumDiff8_scalar(a, b, sum, diff, srcPitch, dstPitch, 2 * x0, 2 * x1, y0, y1);
}
