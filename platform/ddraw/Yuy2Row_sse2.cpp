// Yuy2Row_sse2.cpp - the YUY2 row conversion on eight pairs (sixteen pixels) per step.
//
// Every sum is formed exactly in 32 bits: pmaddwd gives each pair's chroma share and the luma
// product is widened from its low and high 16-bit halves. After the shift every value lies within
// -223..530, so the signed pack to 16 bits is exact and the unsigned pack to bytes is the clamp.
#include <emmintrin.h>

#include "platform/ddraw/Yuy2Row_twins.h"

namespace kvddraw {

namespace {

// (low, high) in each 32-bit lane, as pmaddwd factors.
__m128i factors(short low, short high) { return _mm_setr_epi16(low, high, low, high, low, high, low, high); }

// The channels of the eight pixels of four pairs, as unclamped 16-bit values.
struct Channels {
  __m128i red, green, blue;
};

// One channel of eight pixels: `luma01` holds the luma products of pairs 0 and 1, `luma23` those of
// pairs 2 and 3, `chroma` the four pairs' chroma shares with the rounding.
__m128i channel(__m128i luma01, __m128i luma23, __m128i chroma) {
  const __m128i low = _mm_add_epi32(luma01, _mm_unpacklo_epi32(chroma, chroma));
  const __m128i high = _mm_add_epi32(luma23, _mm_unpackhi_epi32(chroma, chroma));
  return _mm_packs_epi32(_mm_srai_epi32(low, 8), _mm_srai_epi32(high, 8));
}

Channels channelsOf(const uint8_t* pairs) {
  const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF), rounding = _mm_set1_epi32(128);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
  // C of each pixel, and (D, E) of each pair, as 16-bit values.
  const __m128i c = _mm_sub_epi16(_mm_and_si128(x, lowBytes), _mm_set1_epi16(16));
  const __m128i de = _mm_sub_epi16(_mm_and_si128(_mm_srli_epi32(x, 8), lowBytes), _mm_set1_epi16(128));
  const __m128i productLow = _mm_mullo_epi16(c, _mm_set1_epi16(298));
  const __m128i productHigh = _mm_mulhi_epi16(c, _mm_set1_epi16(298));
  const __m128i luma01 = _mm_unpacklo_epi16(productLow, productHigh);
  const __m128i luma23 = _mm_unpackhi_epi16(productLow, productHigh);
  const __m128i red = _mm_add_epi32(_mm_madd_epi16(de, factors(0, 409)), rounding);
  const __m128i green = _mm_add_epi32(_mm_madd_epi16(de, factors(-100, -208)), rounding);
  const __m128i blue = _mm_add_epi32(_mm_madd_epi16(de, factors(516, 0)), rounding);
  return {channel(luma01, luma23, red), channel(luma01, luma23, green), channel(luma01, luma23, blue)};
}

}  // namespace

void yuy2Row_sse2(const uint8_t* pairs, int64_t pairCount, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 8 <= pairCount; i += 8, pairs += 32, out += 16) {
    const Channels first = channelsOf(pairs), second = channelsOf(pairs + 16);
    const __m128i red = _mm_packus_epi16(first.red, second.red);
    const __m128i green = _mm_packus_epi16(first.green, second.green);
    const __m128i blue = _mm_packus_epi16(first.blue, second.blue);
    // Bytes blue, green, red, 0 per pixel.
    const __m128i blueGreenLow = _mm_unpacklo_epi8(blue, green), blueGreenHigh = _mm_unpackhi_epi8(blue, green);
    const __m128i redLow = _mm_unpacklo_epi8(red, zero), redHigh = _mm_unpackhi_epi8(red, zero);
    __m128i* to = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(blueGreenLow, redLow));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(blueGreenLow, redLow));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(blueGreenHigh, redHigh));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(blueGreenHigh, redHigh));
  }
  yuy2Row_scalar(pairs, pairCount - i, out);
}

}  // namespace kvddraw
