// DeinterlaceBlend_scalar.cpp - the reference row steps.
#include <algorithm>
#include <cstring>

#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend_twins.h"

namespace kvkernels {
namespace {

// Computes the row steps one column at a time, setting the results the vector twins must equal,
// and finishes the columns those twins leave over. Casts and clamps reproduce 16-bit lane
// arithmetic in wider integers. A line step measures its column, adds the measure kept in the work
// row and that of the next line, and blends if the sum exceeds the threshold.
inline int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

inline int16_t Measure(int a, int b, int c, uint16_t k) {
  // The shift floors negative products: a = 101, b = 100, c = 99 gives -16384 >> 16 = -1, not 0.
  const int32_t p = (int32_t{static_cast<int16_t>((a - b) * 128)} * static_cast<int16_t>((c - b) * 128)) >> 16;
  const uint32_t d = static_cast<uint32_t>(a > c ? a - c : c - a);
  // The largest product, 65025 * 65535, still fits 32 unsigned bits, so the cut to 16 bits happens
  // only after the shift.
  const auto q = static_cast<int16_t>(static_cast<uint16_t>((d * d * k) >> 16));
  return Saturate(p - q);
}

inline bool Combed(int16_t prev, int16_t cur, const int16_t* next, int16_t threshold) {
  // Clamping after each addition matters: 2 * 20000 becomes 32767, and adding -10000 gives 22767
  // instead of 30000.
  int16_t s = Saturate(Saturate(2 * int32_t{cur}) + prev);
  if (next != nullptr) s = Saturate(int32_t{s} + *next);
  return s > threshold;
}

inline uint8_t Average(uint8_t a, uint8_t c) { return static_cast<uint8_t>((a + c + 1) >> 1); }

void MeasureRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, int16_t* m, int n, int stride, uint16_t k) {
  for (int i = 0; i < n; ++i) m[i] = Measure(a[i * stride], b[i * stride], c[i * stride], k);
}

// Decides column i of line b (samples `stride` apart) and returns whether it is combed; stores
// M(y + 1) in work[i] when there is a next line.
inline bool Decide(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int16_t* work, int i,
                   int stride, CombParams params) {
  const int16_t cur = Measure(a[i * stride], b[i * stride], c[i * stride], params.k);
  int16_t next = 0;
  if (d != nullptr) next = Measure(b[i * stride], c[i * stride], d[i * stride], params.k);
  const bool combed = Combed(work[i], cur, d != nullptr ? &next : nullptr, params.threshold);
  // Stored only after Combed has used the old value, M(y - 1).
  if (d != nullptr) work[i] = next;
  return combed;
}

void PlanarLineRow(const PlanarLine& r, int16_t* work, int n, CombParams params) {
  for (int i = 0; i < n; i += 2) {
    // Columns go in pairs, so n must be even. Both decisions read the line before it is blended,
    // and the even one alone also governs the chroma sample.
    const bool even = Decide(r.above, r.line, r.below, r.next, work, i, 1, params);
    const bool odd = Decide(r.above, r.line, r.below, r.next, work, i + 1, 1, params);
    if (even) r.line[i] = Average(r.above[i], r.below[i]);
    if (odd) r.line[i + 1] = Average(r.above[i + 1], r.below[i + 1]);
    if (even) {
      r.cb[i / 2] = Average(r.cbAbove[i / 2], r.cbBelow[i / 2]);
      r.cr[i / 2] = Average(r.crAbove[i / 2], r.crBelow[i / 2]);
    }
  }
}

void PackedLineRow(const PackedLine& r, int16_t* work, int n, CombParams params, bool) {
  for (int i = 0; i < n; ++i) {
    const bool combed = Decide(r.above, r.line, r.below, r.next, work, i, 2, params);
    const uint8_t l = r.line[2 * i], h = r.line[2 * i + 1];
    r.out[2 * i] = combed ? Average(r.above[2 * i], r.below[2 * i]) : l;
    // The high byte follows the decision made on luma, so a pixel is never half blended.
    r.out[2 * i + 1] = combed ? Average(r.above[2 * i + 1], r.below[2 * i + 1]) : h;
  }
}

// memmove also accepts overlapping rows.
void CopyRow(uint8_t* dst, const uint8_t* src, int n, bool) { std::memmove(dst, src, static_cast<size_t>(n)); }

void MedianRow(const uint8_t* a, uint8_t* b, const uint8_t* c, int n) {
  for (int i = 0; i < n; ++i) {
    const uint8_t lo = std::min(a[i], b[i]), hi = std::max(a[i], b[i]);
    b[i] = std::max(lo, std::min(hi, c[i]));
  }
}

}  // namespace

const DeinterlaceOps kDeinterlaceScalar = {MeasureRow, PlanarLineRow, PackedLineRow, CopyRow, MedianRow};

}  // namespace kvkernels
