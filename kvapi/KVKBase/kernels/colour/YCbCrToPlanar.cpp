// YCbCrToPlanar.cpp - the repacking kernels: pair counts per row over the selected twins.
#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar_twins.h"

namespace {

// Whole steps of 8 pixels, at least one.
uint32_t stepPairs(uint32_t width) { return width <= 8 ? 4 : (width + 7) / 8 * 4; }

// Whole groups of 8 pixels, then one pair and one more for each of r > 2 and r > 4.
uint32_t streamingPairs(uint32_t width) {
  // The remainder after whole groups of 8 decides how many single pairs follow.
  const uint32_t rest = width % 8;
  // The comparisons add 0 or 1 each: width 13 has rest 5 and gives 4 + 1 + 1 + 1 = 7 pairs, while
  // width 10 has rest 2 and gives 4 + 1 = 5.
  return width / 8 * 4 + (rest == 0 ? 0 : 1 + (rest > 2) + (rest > 4));
}

}  // namespace

void splitYCbCrPairs(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                     int32_t chromaPitch, uint32_t pairs, uint32_t rows) {
  // Each direction keeps its own selected pointer, set on the first call to that direction,
  // because the two function types differ.
  static const SplitYCbCrFn fn = pickKernelTwin(kSplitYCbCrTwins);
  fn(packed, packedPitch, y, cb, cr, yPitch, chromaPitch, pairs, rows);
}

// Takes an exact pair count; any rounding of a width has already been done by the caller.
void mergeYCbCrPairs(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                     uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows) {
  static const MergeYCbCrFn fn = pickKernelTwin(kMergeYCbCrTwins);
  fn(y, cb, cr, yPitch, chromaPitch, packed, packedPitch, pairs, rows);
}

void mmxYCbCrToPlanar(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t yPitch,
                      int32_t chromaPitch, uint32_t width, uint32_t rows) {
  // Rounding up means more than the width is touched: width 10 becomes 8 pairs, so 16 luma bytes
  // and 8 bytes of each chroma plane are written per row.
  splitYCbCrPairs(packed, packedPitch, y, cb, cr, yPitch, chromaPitch, stepPairs(width), rows);
}

void mmxYCbCrToPlanarBytewise(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              int32_t yPitch, int32_t chromaPitch, uint32_t width, uint32_t rows) {
  // The same call as in mmxYCbCrToPlanar, so a change to the step rule in stepPairs reaches both.
  splitYCbCrPairs(packed, packedPitch, y, cb, cr, yPitch, chromaPitch, stepPairs(width), rows);
}

void mmxPlanarToYCbCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                      uint8_t* packed, int32_t packedPitch, uint32_t width, uint32_t rows) {
  // The rounding also applies to reading, so the planes need readable bytes up to the next
  // multiple of 8 pixels.
  mergeYCbCrPairs(y, cb, cr, yPitch, chromaPitch, packed, packedPitch, stepPairs(width), rows);
}

void mmxPlanarToYCbCrStreaming(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* packed, int32_t yPitch,
                               int32_t chromaPitch, int32_t packedPitch, uint32_t width, uint32_t rows) {
  // The packed pointer arrives before the pitches here and is moved behind them for
  // mergeYCbCrPairs. The three pitches share one type, so mixing them up would compile without
  // complaint. Only the pair count differs from mmxPlanarToYCbCr: width 10 gives 5 pairs instead
  // of 8.
  mergeYCbCrPairs(y, cb, cr, yPitch, chromaPitch, packed, packedPitch, streamingPairs(width), rows);
}
