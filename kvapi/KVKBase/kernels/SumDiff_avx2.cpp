// SumDiff_avx2.cpp - sums and differences with signed saturating byte arithmetic, 32 bytes a step.
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/SumDiff_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

// Turns offset-binary bytes into signed ones, adds and subtracts them with saturation, and turns
// the results back. Columns short of a whole step go to the SSE2 twin.
void mmxSumDiff8_avx2(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                      int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  const uint32_t whole = (x1 - x0) / 32 * 32;
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  for (uint32_t y = y0; y < y1; ++y) {
    const uint8_t* ra = areaRow(a, srcPitch, y) + x0;
    const uint8_t* rb = areaRow(b, srcPitch, y) + x0;
    uint8_t* rs = areaRow(sum, dstPitch, y - y0);
    uint8_t* rd = areaRow(diff, dstPitch, y - y0);
    for (uint32_t i = 0; i < whole; i += 32) {
      // Flipping the top bit subtracts the 128 offset: 200 becomes 72 and 100 becomes -28.
      const __m256i va = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ra + i)), bias);
      const __m256i vb = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rb + i)), bias);
      // Those give 44, stored as 172 = 200 + 100 - 128. Saturation at -128 and 127 becomes the
      // clamp at 0 and 255.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(rs + i), _mm256_xor_si256(_mm256_adds_epi8(va, vb), bias));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(rd + i), _mm256_xor_si256(_mm256_subs_epi8(va, vb), bias));
    }
  }
  // The sources stay put because x0 moves; the destinations have no column offset, so their
  // pointers move instead.
  if (x0 + whole < x1) mmxSumDiff8_sse2(a, b, sum + whole, diff + whole, srcPitch, dstPitch, x0 + whole, x1, y0, y1);
}

void mmxSumDiff16_avx2(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                       int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
  mmxSumDiff8_avx2(a, b, sum, diff, srcPitch, dstPitch, 2 * x0, 2 * x1, y0, y1);
}
