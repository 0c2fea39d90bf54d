// RunningAverage_sse2.cpp - running average in 16-bit SSE2 lanes, 16 pixels a step.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/RunningAverage_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Does the same in-place blend as the AVX2 twin with half the step, using SSE2 instructions only.
// It serves both as a twin of its own and as the finisher for the columns the AVX2 twin leaves,
// and in turn leaves fewer than 16 columns to the scalar reference.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// ((4 - a) * n + a * v + 2) >> 2 for eight 16-bit lanes.
__m128i blendLanes(__m128i n, __m128i v, __m128i a) {
  const __m128i four = _mm_set1_epi16(4), two = _mm_set1_epi16(2);
  // Lanes stay within 4 * 255 + 2 = 1022, so the low 16 bits kept by the multiply are the full
  // product.
  const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(four, a), n), _mm_mullo_epi16(a, v));
  return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
}

}  // namespace

void mmxRunningAverage_sse2(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch,
                            uint8_t* age, int32_t agePitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), cap = _mm_set1_epi8(3);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i vn = load(n + i), vv = load(v + i), va = load(a + i);
      const __m128i lo =
          blendLanes(_mm_unpacklo_epi8(vn, zero), _mm_unpacklo_epi8(vv, zero), _mm_unpacklo_epi8(va, zero));
      const __m128i hi =
          blendLanes(_mm_unpackhi_epi8(vn, zero), _mm_unpackhi_epi8(vv, zero), _mm_unpackhi_epi8(va, zero));
      // Each lane is already 0 to 255 after the shift, so the saturating pack only narrows.
      store(v + i, _mm_packus_epi16(lo, hi));
      const __m128i next = _mm_add_epi8(va, one);
      const __m128i over = _mm_cmpgt_epi8(next, cap);
      // SSE2 has no byte blend, so the mask selects: cap where next is above 3, next elsewhere.
      store(a + i, _mm_or_si128(_mm_and_si128(over, cap), _mm_andnot_si128(over, next)));
    }
  }
  // The remainder starts at the same column in all three planes; the pitches stay unchanged
  // because they still measure whole rows.
  if (whole < width)
    mmxRunningAverage_scalar(image + whole, imagePitch, average + whole, averagePitch, age + whole, agePitch,
                             width - whole, rows);
}
