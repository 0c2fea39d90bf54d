// HalveRow_sse2.cpp - the halved row on sixteen pixels written per step.
//
// Each group of four comes from two unaligned loads of four and one shuffle of their even lanes.
// The stores stay cached: at half the width a painted window is small enough to stay in the
// cache from one paint to the next, and streaming its rows past the cache measured slower.
#include <emmintrin.h>

#include "platform/gdi/HalveRow_twins.h"

namespace kvgdi {

namespace {

__m128i load(const uint32_t* in) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)); }

// Pixels 0, 2, 4 and 6 of the eight at `in`, masked.
__m128i evenOfEight(const uint32_t* in, __m128i mask) {
  const __m128 low = _mm_castsi128_ps(load(in)), high = _mm_castsi128_ps(load(in + 4));
  return _mm_and_si128(_mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))), mask);
}

void store(uint32_t* out, __m128i pixels) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels); }

}  // namespace

void halveRow_sse2(const uint32_t* in, size_t count, uint32_t keep, uint32_t* out) {
  const __m128i mask = _mm_set1_epi32(static_cast<int>(keep));
  size_t j = 0;
  // A step reads one pixel past its last even one, so the row's last pixel goes through the
  // reference.
  for (; j + 16 < count; j += 16) {
    store(out + j, evenOfEight(in + 2 * j, mask));
    store(out + j + 4, evenOfEight(in + 2 * j + 8, mask));
    store(out + j + 8, evenOfEight(in + 2 * j + 16, mask));
    store(out + j + 12, evenOfEight(in + 2 * j + 24, mask));
  }
  for (; j + 4 < count; j += 4) store(out + j, evenOfEight(in + 2 * j, mask));
  halveRow_scalar(in + 2 * j, count - j, keep, out + j);
}

}  // namespace kvgdi
