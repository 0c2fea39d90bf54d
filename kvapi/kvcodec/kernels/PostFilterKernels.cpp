// PostFilterKernels.cpp - the detection window's running sums and the smoothing rule.
#include "kvapi/kvcodec/kernels/PostFilterKernels.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace kvkernels {
namespace {

// Marks the places where a band differs from its history, then blends the unmarked samples with
// that history. The 5 x 5 window sum is built in two stages: RowSums slides along a row, and
// computeMotionMask adds five such rows, four of them kept in a ring. smoothBandSamples reads the
// finished mask and updates band and history together, so the next call blends against already
// smoothed samples.
constexpr int kReach = 2;  // window samples on each side of the centre

// The 5-sample sums of |current - history| of one row, for columns 0 .. width - 1.
void RowSums(const int16_t* current, const int16_t* history, int width, int32_t* sums) {
  int32_t run = 0;
  // Primes the sum with columns -2 to 1; each step below adds column x + 2 and, once stored,
  // removes x - 2.
  for (int x = -kReach; x < kReach; ++x) run += std::abs(int32_t{current[x]} - history[x]);
  for (int x = 0; x < width; ++x) {
    run += std::abs(int32_t{current[x + kReach]} - history[x + kReach]);
    sums[x] = run;
    run -= std::abs(int32_t{current[x - kReach]} - history[x - kReach]);
  }
}

}  // namespace

void computeMotionMask(const int16_t* current, int currentPitch, const int16_t* history, int historyPitch,
                       uint8_t* mask, int maskPitch, int width, int height, int sensitivity) {
  // A negative width would become a huge size_t in the allocations below.
  if (width <= 0 || height <= 0) return;
  // With sensitivity 990 the threshold is 510: 25 differences of 20 (500) stay unmarked, 25 of 21
  // (525) are marked.
  const int32_t threshold = 51 * (1000 - sensitivity);
  const auto w = static_cast<size_t>(width);
  std::vector<uint16_t> ring(4 * w);  // rows y - 2 .. y + 1, modulo 65536
  std::vector<int32_t> newest(w);
  auto rowSums = [&](int y, int32_t* out) {
    RowSums(current + ptrdiff_t{y} * currentPitch, history + ptrdiff_t{y} * historyPitch, width, out);
  };
  for (int r = 0; r < 4; ++r) {
    rowSums(r - kReach, newest.data());
    for (size_t x = 0; x < w; ++x) ring[r * w + x] = static_cast<uint16_t>(newest[x]);
  }
  for (int y = 0; y < height; ++y) {
    rowSums(y + kReach, newest.data());
    // Row r sits in slot (r + 2) % 4, so slot y % 4 holds row y - 2, which the next window no
    // longer needs. It is overwritten only after s has read it.
    uint16_t* oldest = &ring[(y % 4) * w];
    uint8_t* out = mask + ptrdiff_t{y} * maskPitch;
    for (size_t x = 0; x < w; ++x) {
      const int32_t s = int32_t{ring[x]} + ring[w + x] + ring[2 * w + x] + ring[3 * w + x] + newest[x];
      out[x] = s > threshold ? 0xFF : 0;
      oldest[x] = static_cast<uint16_t>(newest[x]);
    }
  }
}

void smoothBandSamples(int16_t* band, int bandPitch, int16_t* history, int historyPitch, const uint8_t* mask,
                       int maskPitch, int width, int height, int shift, int columnScale, int16_t kept) {
  for (int y = 0; y < height; ++y) {
    int16_t* v = band + ptrdiff_t{y} * bandPitch;
    int16_t* h = history + ptrdiff_t{y} * historyPitch;
    const uint8_t* m = mask + ptrdiff_t{y >> shift} * maskPitch;
    for (int x = 0; x < width; ++x) {
      // With h = 10 and v = 14 the blend is (30 + 14 + 2) >> 2 = 11. Being a weighted mean, it
      // fits 16 bits.
      const int16_t out = m[(columnScale * x) >> shift] != 0 || v[x] == kept
                              ? v[x]
                              : static_cast<int16_t>((3 * int32_t{h[x]} + v[x] + 2) >> 2);
      v[x] = out;
      h[x] = out;
    }
  }
}

}  // namespace kvkernels
