// WeightedBlend8_sse2.cpp - weighted blend with 16-bit high multiplies, 16 samples a step.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/WeightedBlend8_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Blends 16 samples a step: each 16-byte load is split into two halves of eight words, blendLanes
// weighs and sums each half, and a saturating pack joins them over the first plane. Columns beyond
// the last whole 16 go to the scalar reference.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

__m128i blendLanes(__m128i a, __m128i b, __m128i wa, __m128i wb, __m128i round) {
  const __m128i pa = _mm_mulhi_epi16(_mm_slli_epi16(a, 7), wa);
  const __m128i pb = _mm_mulhi_epi16(_mm_slli_epi16(b, 7), wb);
  // The additions wrap at 16 bits like the reference's int16 cast. Samples 200 and 100 with
  // weights of 8192 give 3200 + 1600 + 16 = 4816, and 4816 >> 5 = 150.
  return _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(pa, pb), round), 5);
}

}  // namespace

void mmxWeightedBlend8_sse2(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch,
                            int32_t bWeight, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(16);
  const __m128i wa = _mm_set1_epi16(static_cast<short>(aWeight)), wb = _mm_set1_epi16(static_cast<short>(bWeight));
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i va = load(ra + i), vb = load(rb + i);
      const __m128i lo = blendLanes(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero), wa, wb, round);
      const __m128i hi = blendLanes(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero), wa, wb, round);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ra + i), _mm_packus_epi16(lo, hi));
    }
  }
  // With width 20, columns 16 to 19 of every row are done here.
  if (whole < width)
    mmxWeightedBlend8_scalar(a + whole, aPitch, aWeight, b + whole, bPitch, bWeight, width - whole, rows);
}
