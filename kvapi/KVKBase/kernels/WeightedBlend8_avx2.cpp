// WeightedBlend8_avx2.cpp - weighted blend with 16-bit high multiplies, 16 samples a step.
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/WeightedBlend8_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Blends 16 samples a step by widening bytes to 16-bit lanes, multiplying, summing and packing
// back over the first plane. Columns beyond the last whole 16 go to the SSE2 twin.
__m256i widen(const uint8_t* p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

}  // namespace

void mmxWeightedBlend8_avx2(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch,
                            int32_t bWeight, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  const __m256i round = _mm256_set1_epi16(16);
  const __m256i wa = _mm256_set1_epi16(static_cast<short>(aWeight));
  const __m256i wb = _mm256_set1_epi16(static_cast<short>(bWeight));
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      // The shift by 7 keeps a sample within a signed word (255 * 128 = 32640), so the signed high
      // multiply gives floor(s * w / 512).
      const __m256i pa = _mm256_mulhi_epi16(_mm256_slli_epi16(widen(ra + i), 7), wa);
      const __m256i pb = _mm256_mulhi_epi16(_mm256_slli_epi16(widen(rb + i), 7), wb);
      const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(pa, pb), round), 5);
      // Packing the two 128-bit halves keeps samples in order; a 256-bit pack would interleave
      // them by lane.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ra + i),
                       _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1)));
    }
  }
  if (whole < width)
    mmxWeightedBlend8_sse2(a + whole, aPitch, aWeight, b + whole, bPitch, bWeight, width - whole, rows);
}
