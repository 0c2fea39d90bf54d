// RunningAverage_avx2.cpp - running average in 16-bit AVX2 lanes, 32 pixels a step.
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/RunningAverage_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Blends each row 32 pixels at a time, in place: average and age are loaded, widened to 16 bits,
// blended with the new image and stored back. Columns past the last whole step go to the SSE2
// twin, which passes its own remainder to the scalar one.
__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// ((4 - a) * n + a * v + 2) >> 2 for sixteen 16-bit lanes.
__m256i blendLanes(__m256i n, __m256i v, __m256i a) {
  const __m256i four = _mm256_set1_epi16(4), two = _mm256_set1_epi16(2);
  // The products add up to at most 4 * 255, and 1022 with the rounding term, so 16-bit lanes
  // cannot overflow.
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(four, a), n), _mm256_mullo_epi16(a, v));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, two), 2);
}

}  // namespace

void mmxRunningAverage_avx2(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch,
                            uint8_t* age, int32_t agePitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 32 * 32;
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1), cap = _mm256_set1_epi8(3);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* n = areaRow(image, imagePitch, y);
    uint8_t* v = areaRow(average, averagePitch, y);
    uint8_t* a = areaRow(age, agePitch, y);
    for (uint32_t i = 0; i < whole; i += 32) {
      const __m256i vn = load(n + i), vv = load(v + i), va = load(a + i);
      // Unpacking and the later pack both work within 128-bit halves, so the bytes return to their
      // original order without a permute.
      const __m256i lo =
          blendLanes(_mm256_unpacklo_epi8(vn, zero), _mm256_unpacklo_epi8(vv, zero), _mm256_unpacklo_epi8(va, zero));
      const __m256i hi =
          blendLanes(_mm256_unpackhi_epi8(vn, zero), _mm256_unpackhi_epi8(vv, zero), _mm256_unpackhi_epi8(va, zero));
      store(v + i, _mm256_packus_epi16(lo, hi));
      // The age is advanced from va, the value the blend used; 0, 1, 2 become 1, 2, 3, and 3
      // becomes 4 and is capped.
      const __m256i next = _mm256_add_epi8(va, one);
      store(a + i, _mm256_blendv_epi8(next, cap, _mm256_cmpgt_epi8(next, cap)));
    }
  }
  // Width 61 splits into 32 here, 16 in SSE2 and 13 in scalar. The parts must not overlap, or a
  // pixel would be blended and aged twice.
  if (whole < width)
    mmxRunningAverage_sse2(image + whole, imagePitch, average + whole, averagePitch, age + whole, agePitch,
                           width - whole, rows);
}
