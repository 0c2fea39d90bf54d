// BlockSearch.cpp - line searches and half-sample refinement over the block SAD kernels.
#include "kvapi/KVKBase/kernels/BlockSearch.h"

#include <cstdlib>

#include "kvapi/KVKBase/kernels/SadBlock.h"

namespace {

// Finds the best match of an 8x8 block along a column or row, or among its eight half-sample
// neighbours. The public line searches are thin wrappers that differ in the SAD kernel and in how
// a position becomes an address; they share one loop that keeps the lowest score. The half-sample
// searches either read a plane that is already upsampled or interpolate on the fly, and both take
// their neighbour order from one table. Offsets are 64-bit so that a negative stride or a large
// row number does not wrap.
const uint8_t* at(const uint8_t* base, int64_t offset) { return base + offset; }

// The neighbour offsets in scoring order.
constexpr int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Scores each position through the callable and records the winner. The outputs are written only
// on an improvement, so a caller that reads them regardless must set them beforehand.
template <typename Score>
uint32_t lineSearch(uint32_t best, uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, bool vertical,
                    uint32_t fixed, Score score) {
  for (uint32_t p = first; p < end; ++p) {
    const uint32_t s = score(p);
    // With best = 35 and scores 40, 30, 30, the second candidate is recorded and the third, a tie,
    // is not.
    if (s < best) {
      best = s;
      *xOut = vertical ? fixed : p;
      *yOut = vertical ? p : fixed;
    }
  }
  return best;
}

// Here reference is the plane's origin: both p and x enter the address, and p is the absolute row.
uint32_t vertical(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t x, uint32_t first,
                  uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  return lineSearch(best, first, end, xOut, yOut, true, x, [&](uint32_t p) {
    return sadBlock8x8SharedStride(at(reference, int64_t{p} * stride + x), block, stride);
  });
}

// Here reference already points at candidate `first`, so y is only reported and never used in the
// address. With first = 5, position 5 reads at reference + 0 and is reported as x = 5.
uint32_t horizontal(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y, uint32_t first,
                    uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  return lineSearch(best, first, end, xOut, yOut, false, y,
                    [&](uint32_t p) { return sadBlock8x8SharedStride(reference + (p - first), block, stride); });
}

// SAD of the 8x8 block against the whole-sample values seen from an upsampled position.
uint32_t sadUpsampled(const uint8_t* block, const uint8_t* upsampled, int32_t stride) {
  uint32_t sum = 0;
  for (int k = 0; k < 8; ++k) {
    // Whole-sample rows are two upsampled rows apart, each 2 * stride bytes: with stride 16, block
    // row 3 is at byte 192, which is upsampled row 6.
    const uint8_t* row = at(upsampled, int64_t{4} * k * stride);
    const uint8_t* b = at(block, int64_t{k} * stride);
    // The total is at most 64 * 255 = 16320, well within the 28 bits that the packed result leaves
    // for it.
    for (int i = 0; i < 8; ++i) sum += static_cast<uint32_t>(std::abs(row[2 * i] - b[i]));
  }
  return sum;
}

}  // namespace

uint32_t searchVertical8x8(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t x, uint32_t first,
                           uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  return vertical(best, reference, block, x, first, end, xOut, yOut, stride);
}
uint32_t searchVertical8x8Stepped(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t x,
                                  uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  return vertical(best, reference, block, x, first, end, xOut, yOut, stride);
}
uint32_t searchVertical8x8Running(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t x,
                                  uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  return vertical(best, reference, block, x, first, end, xOut, yOut, stride);
}
uint32_t searchHorizontal8x8(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y, uint32_t first,
                             uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  return horizontal(best, reference, block, y, first, end, xOut, yOut, stride);
}
uint32_t searchHorizontal8x8Preloaded(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y,
                                      uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  return horizontal(best, reference, block, y, first, end, xOut, yOut, stride);
}
uint32_t searchHorizontal8x8TwoStrides(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y,
                                       uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut,
                                       int32_t referenceStride, int32_t blockStride) {
  // Only the reference and block strides differ from the plain form; the candidate is still offset
  // from `first`.
  return lineSearch(best, first, end, xOut, yOut, false, y, [&](uint32_t p) {
    return sadBlock8x8(reference + (p - first), block, referenceStride, blockStride);
  });
}
uint32_t searchHorizontal8x8Rows0124(uint32_t best, const uint8_t* reference, const uint8_t* block, uint32_t y,
                                     uint32_t first, uint32_t end, uint32_t* xOut, uint32_t* yOut, int32_t stride) {
  // The incoming best is compared directly with this kernel's scores, so it must be on the same
  // scale.
  return lineSearch(best, first, end, xOut, yOut, false, y,
                    [&](uint32_t p) { return sadBlock8x8Rows0124(reference + (p - first), block, stride); });
}

uint32_t sadBlock8x8Upsampled(const uint8_t* block, const uint8_t* upsampled, int32_t stride) {
  return sadUpsampled(block, upsampled, stride);
}

uint32_t searchHalfSampleUpsampled8x8(const uint8_t* block, const uint8_t* upsampled, int32_t stride, uint32_t best) {
  // If no neighbour beats the centre, both offsets stay 0 and both packed fields read 1.
  int bestDx = 0, bestDy = 0;
  for (const auto& n : kNeighbours) {
    // One upsampled row is 2 * stride bytes, so dy moves by that much and dx by one byte.
    const uint32_t s = sadUpsampled(block, at(upsampled, int64_t{n[1]} * 2 * stride + n[0]), stride);
    if (s < best) best = s, bestDx = n[0], bestDy = n[1];
  }
  // Adding 1 maps -1..1 to 0..2, which fits two bits. For dx = 1, dy = -1 and a SAD of 100 the
  // result is 0x80000064. The casts come first because 2 << 30 does not fit in int.
  return (static_cast<uint32_t>(bestDx + 1) << 30) | (static_cast<uint32_t>(bestDy + 1) << 28) | best;
}

// Interpolates every candidate sample directly from the area. The centre is not scored, so the
// offsets are never (0, 0) and the caller must compare the returned score with the centre's own.
uint32_t searchHalfSample8x8(const uint8_t* area, const uint8_t* block, int32_t stride, int32_t* dxOut,
                             int32_t* dyOut) {
  auto a = [&](int r, int c) -> int { return at(area, int64_t{r} * stride + c)[0]; };
  auto h = [&](int r, int c) { return (a(r, c) + a(r, c + 1)) >> 1; };
  auto v = [&](int r, int c) { return (a(r, c) + a(r + 1, c)) >> 1; };
  // The + 2 rounds to nearest: a sum of 7 gives 2, while the two-sample halves above truncate, so
  // 3 and 4 give 3.
  auto d = [&](int r, int c) { return (a(r, c) + a(r, c + 1) + a(r + 1, c) + a(r + 1, c + 1) + 2) >> 2; };
  // Candidate sample of block row k, column i, per neighbour in scoring order.
  auto sample = [&](int n, int k, int i) {
    // Block sample (k, i) sits at area (k + 1, i + 1), so a neighbour above starts at row k and
    // one to the left at column i. The furthest read is row 9, column 9.
    switch (n) {
      case 0: return d(k, i);
      case 1: return v(k, i + 1);
      case 2: return d(k, i + 1);
      case 3: return h(k + 1, i);
      case 4: return h(k + 1, i + 1);
      case 5: return d(k + 1, i);
      case 6: return v(k + 1, i + 1);
      default: return d(k + 1, i + 1);
    }
  };
  uint32_t best = 0;
  int bestN = 0;
  for (int n = 0; n < 8; ++n) {
    uint32_t s = 0;
    for (int k = 0; k < 8; ++k)
      for (int i = 0; i < 8; ++i)
        s += static_cast<uint32_t>(std::abs(sample(n, k, i) - at(block, int64_t{k} * stride)[i]));
    // The first neighbour is always taken, which makes the initial 0 in best a mere placeholder;
    // later ones must be strictly lower.
    if (n == 0 || s < best) best = s, bestN = n;
  }
  *dxOut = kNeighbours[bestN][0];
  *dyOut = kNeighbours[bestN][1];
  return best;
}
