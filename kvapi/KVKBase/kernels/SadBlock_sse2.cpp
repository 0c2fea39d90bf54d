// SadBlock_sse2.cpp - sums of absolute differences by PSADBW, 16 or 8 samples a step.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/SadBlock_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Adds PSADBW results into one accumulator of two 64-bit halves. A shared row loop calls the step
// functions each twin supplies, 16 samples at a time and then 8, and reports how many columns it
// covered. Each twin passes the remaining columns to its scalar reference and adds the two
// results.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
// The upper eight bytes become zero, so they add nothing to a difference when both operands are
// loaded this way.
__m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
// PSADBW leaves one sum in each 64-bit half; the shift brings the upper one down.
uint32_t total(__m128i sums) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// Sums the whole 16- and 8-sample steps of every row through `step`; returns the samples done.
template <typename Step16, typename Step8>
uint32_t rows(uint32_t width, uint32_t height, __m128i& acc, Step16 step16, Step8 step8) {
  // A width of 29 gives by16 = 16 and by8 = 24, leaving 5 samples for the caller.
  const uint32_t by16 = width / 16 * 16, by8 = width / 8 * 8;
  for (uint32_t r = 0; r < height; ++r) {
    for (uint32_t i = 0; i < by16; i += 16) acc = _mm_add_epi64(acc, step16(r, i));
    // The two limits differ by 0 or 8, so at most one 8-sample step is needed per row.
    if (by8 > by16) acc = _mm_add_epi64(acc, step8(r, by16));
  }
  return by8;
}

// Eight 16-bit samples from p, clamped to 0..255, as bytes in the low half.
__m128i clamp8(const int16_t* p) { return _mm_packus_epi16(load(p), _mm_setzero_si128()); }

}  // namespace

uint32_t sadRows_sse2(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                      uint32_t height) {
  __m128i acc = _mm_setzero_si128();
  const uint32_t done = rows(
      width, height, acc,
      [&](uint32_t r, uint32_t i) {
        return _mm_sad_epu8(load(areaRow(a, strideA, r) + i), load(areaRow(b, strideB, r) + i));
      },
      [&](uint32_t r, uint32_t i) {
        return _mm_sad_epu8(load8(areaRow(a, strideA, r) + i), load8(areaRow(b, strideB, r) + i));
      });
  // Nothing is left when the width is a multiple of 8, and the scalar call is skipped.
  const uint32_t rest = done < width ? sadRows_scalar(a + done, b + done, strideA, strideB, width - done, height) : 0;
  return total(acc) + rest;
}

uint32_t sadRowsToValue_sse2(const uint8_t* a, int32_t stride, uint8_t value, uint32_t width, uint32_t height) {
  // v8 keeps the value in the low half only, to match load8. With v in its place, each 8-sample
  // step would add 8 * value too much.
  const __m128i v = _mm_set1_epi8(static_cast<char>(value)), v8 = _mm_move_epi64(v);
  __m128i acc = _mm_setzero_si128();
  const uint32_t done = rows(
      width, height, acc, [&](uint32_t r, uint32_t i) { return _mm_sad_epu8(load(areaRow(a, stride, r) + i), v); },
      [&](uint32_t r, uint32_t i) { return _mm_sad_epu8(load8(areaRow(a, stride, r) + i), v8); });
  const uint32_t rest = done < width ? sadRowsToValue_scalar(a + done, stride, value, width - done, height) : 0;
  return total(acc) + rest;
}

uint32_t sadRows16_sse2(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                        uint32_t height) {
  __m128i acc = _mm_setzero_si128();
  const uint32_t done = rows(
      width, height, acc,
      [&](uint32_t r, uint32_t i) {
        const int16_t* ra = areaRow(a, strideA, r) + i;
        const int16_t* rb = areaRow(b, strideB, r) + i;
        // The signed-to-unsigned saturating pack is the clamp to 0..255, so the 16 samples can be
        // compared as bytes.
        return _mm_sad_epu8(_mm_packus_epi16(load(ra), load(ra + 8)), _mm_packus_epi16(load(rb), load(rb + 8)));
      },
      [&](uint32_t r, uint32_t i) {
        return _mm_sad_epu8(clamp8(areaRow(a, strideA, r) + i), clamp8(areaRow(b, strideB, r) + i));
      });
  // The pointers advance by samples while the strides remain in bytes.
  const uint32_t rest = done < width ? sadRows16_scalar(a + done, b + done, strideA, strideB, width - done, height) : 0;
  return total(acc) + rest;
}
