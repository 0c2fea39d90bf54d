// ThresholdFilter_sse2.cpp - the line step on 16 luma pixels and 8 chroma pairs at a time.
#include <emmintrin.h>

#include "kvapi/KVKBase/ThresholdFilter_twins.h"

namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Comb measures of 8 pixels given as 16-bit lanes of the lines above (a), at (b) and below (c).
inline __m128i comb8(__m128i a, __m128i b, __m128i c, __m128i t2Term) {
  const __m128i d1 = _mm_sub_epi16(a, b), d2 = _mm_sub_epi16(c, b);
  const __m128i lo = _mm_mullo_epi16(d1, d2), hi = _mm_mulhi_epi16(d1, d2);
  const __m128i product = _mm_or_si128(_mm_srli_epi16(lo, 2), _mm_slli_epi16(hi, 14));  // (hi:lo) >> 2
  const __m128i e = _mm_sub_epi16(a, c);
  const __m128i spread = _mm_mulhi_epu16(_mm_mullo_epi16(e, e), t2Term);
  return _mm_subs_epi16(product, spread);
}

// Measures of 16 pixels of the line at `row`, low and high halves.
inline void comb16(const uint8_t* row, ptrdiff_t pitch, __m128i t2Term, __m128i& mLo, __m128i& mHi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = load16(row - pitch), b = load16(row), c = load16(row + pitch);
  mLo = comb8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero), t2Term);
  mHi = comb8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero), t2Term);
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Chroma of 8 pairs at `p`: the average of the lines above and below where the mask is set.
inline void correctChroma(uint8_t* p, ptrdiff_t pitch, __m128i mask) {
  const __m128i above = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - pitch));
  const __m128i below = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch));
  const __m128i own = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), select(mask, _mm_avg_epu8(above, below), own));
}

}  // namespace

void thresholdLine_sse2(const ThresholdLine& l, int32_t x0) {
  const __m128i t2Term = _mm_set1_epi16(static_cast<int16_t>(l.t2Term));
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(l.limit));
  const __m128i evenBytes = _mm_set1_epi16(0x00FF);
  int32_t x = x0;
  for (; x + 16 <= l.width; x += 16) {
    __m128i lineLo, lineHi, belowLo = _mm_setzero_si128(), belowHi = _mm_setzero_si128();
    comb16(l.row + x, l.yPitch, t2Term, lineLo, lineHi);
    if (l.hasBelow) comb16(l.row + l.yPitch + x, l.yPitch, t2Term, belowLo, belowHi);
    __m128i* above = reinterpret_cast<__m128i*>(l.above + x);
    const __m128i sLo = _mm_adds_epi16(_mm_adds_epi16(_mm_adds_epi16(lineLo, lineLo), _mm_loadu_si128(above)), belowLo);
    const __m128i sHi =
        _mm_adds_epi16(_mm_adds_epi16(_mm_adds_epi16(lineHi, lineHi), _mm_loadu_si128(above + 1)), belowHi);
    _mm_storeu_si128(above, belowLo);
    _mm_storeu_si128(above + 1, belowHi);
    const __m128i mask = _mm_packs_epi16(_mm_cmpgt_epi16(sLo, limit), _mm_cmpgt_epi16(sHi, limit));
    const __m128i pairs = _mm_packus_epi16(_mm_and_si128(mask, evenBytes), _mm_setzero_si128());
    correctChroma(l.cb + x / 2, l.chromaPitch, pairs);
    correctChroma(l.cr + x / 2, l.chromaPitch, pairs);
    uint8_t* row = l.row + x;
    const __m128i corrected = _mm_avg_epu8(load16(row - l.yPitch), load16(row + l.yPitch));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), select(mask, corrected, load16(row)));
  }
  thresholdLine_scalar(l, x);
}
