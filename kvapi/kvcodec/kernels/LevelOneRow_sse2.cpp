// LevelOneRow_sse2.cpp - the SSE2 level-1 row: 8 band samples (16 output columns) per step.
#include <emmintrin.h>

#include "kvapi/kvcodec/kernels/LevelOneRow.h"

namespace kvkernels {
namespace {

constexpr int kHalo = 8;  // scratch samples before index 0 of each band row

inline __m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Hi(__m128i a, int16_t c) { return _mm_mulhi_epi16(a, _mm_set1_epi16(c)); }
inline __m128i Twice(__m128i a) { return _mm_adds_epi16(a, a); }

int Blocks(int w) { return (w + 15) / 16; }  // blocks of 8 band samples

}  // namespace

size_t LevelOneSse2ScratchSamples(int w) { return 3 * static_cast<size_t>(8 * Blocks(w) + 2 * kHalo); }

void LevelOneRowSse2(const int16_t* low, int16_t* high, int w, int16_t* out, int16_t* scratch) {
  const int n = (w + 1) / 2, nh = w - n, lanes = 8 * Blocks(w), row = lanes + 2 * kHalo;
  int16_t* x = scratch + kHalo;  // X, e and o rows with a halo on both sides
  int16_t* e = x + row;
  int16_t* o = e + row;
  auto highIndex = [&](int j) { return j < 0 ? -j - 1 : j < nh ? j : w - 2 - j; };
  auto lowIndex = [&](int j) { return j < n ? j : w - 1 - j; };
  high[nh] = high[highIndex(nh)];
  high[nh + 1] = high[highIndex(nh + 1)];
  for (int j = -1; j <= lanes; ++j) x[j] = j <= nh + 1 ? high[highIndex(j)] : 0;
  e[lanes] = 0;  // read by the last block's neighbour loads; beyond the row
  for (int k = 0; k < lanes; k += 8) {  // R1
    const __m128i sum = _mm_adds_epi16(Load(x + k - 1), Load(x + k));
    Store(e + k, _mm_subs_epi16(Hi(_mm_slli_epi16(Load(low + k), 2), 20155), Hi(Twice(sum), 23627)));
  }
  e[n] = e[lowIndex(n)];
  for (int k = 0; k < lanes; k += 8) {  // R2
    const __m128i sum = _mm_adds_epi16(Load(e + k), Load(e + k + 1));
    Store(o + k, _mm_subs_epi16(Hi(Twice(Load(x + k)), 26637), Hi(sum, 28931)));
  }
  o[-1] = o[0];
  if (nh < n) o[nh] = o[highIndex(nh)];
  for (int k = 0; k < lanes; k += 8) {  // R3
    const __m128i sum = _mm_adds_epi16(Load(o + k - 1), Load(o + k));
    Store(e + k, _mm_subs_epi16(Load(e + k), Hi(sum, -6944)));
  }
  e[n] = e[lowIndex(n)];
  for (int k = 0; k < lanes; k += 8) {  // R4, then the doubling
    const __m128i sum = _mm_adds_epi16(Load(e + k), Load(e + k + 1));
    const __m128i v = _mm_adds_epi16(Load(o + k), Hi(Twice(sum), 25987));
    const __m128i ev = Load(e + k), ov = Twice(v);
    Store(out + 2 * k, _mm_unpacklo_epi16(ev, ov));
    Store(out + 2 * k + 8, _mm_unpackhi_epi16(ev, ov));
  }
}

}  // namespace kvkernels
