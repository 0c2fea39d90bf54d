// OutputConversion_sse2.cpp - the row converters on 8 (colour) or 16 (YUY2, grey) pixels per step.
#include <emmintrin.h>

#include <cstring>

#include "kvapi/kvcodec/kernels/pixels/OutputConversion_twins.h"

namespace kvkernels {
namespace {

// Converts rows in SSE2 steps and passes what is left of a row to the matching field of
// kOutputConversionScalar, which keeps writes inside the row. RGB layouts go through ColourPixels,
// which applies the matrix in 32-bit lanes, then Quads, which interleaves the channels, then Store
// or Store24. YUY2 and grey rows start from X8, and the 32-bit and 24-bit grey rows reuse Quads
// with one byte in all three places. Loads and stores are unaligned forms, so no pointer needs
// alignment.
inline __m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Reads just 4 samples, the chroma of one 8-pixel step; a full load could run past the end of the
// chroma row.
inline __m128i Load4(const int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// (c + 8) >> 4 exactly, in 16 bits: (c >> 4) + (((c & 15) + 8) >> 4) cannot overflow.
inline __m128i Centred(__m128i c) {
  // For c = 32767 this gives 2047 + (23 >> 4) = 2048, where a plain c + 8 would wrap to a negative
  // number.
  const __m128i low = _mm_add_epi16(_mm_and_si128(c, _mm_set1_epi16(15)), _mm_set1_epi16(8));
  return _mm_add_epi16(_mm_srai_epi16(c, 4), _mm_srli_epi16(low, 4));
}

// X8 of 16 samples, as bytes.
inline __m128i X8(__m128i a, __m128i b) {
  const __m128i bias = _mm_set1_epi16(128);
  // The unsigned saturation of the pack does the clamp to 0..255. The biased values lie in
  // -1920..2176, so the addition cannot wrap.
  return _mm_packus_epi16(_mm_add_epi16(Centred(a), bias), _mm_add_epi16(Centred(b), bias));
}

// The 32-bit lane (a, b) for _mm_madd_epi16: a multiplies the low half of each pair.
inline __m128i Pair(int16_t a, int16_t b) {
  // The uint16_t casts stop the sign bits of a negative a, such as -3203, from overwriting b in
  // the upper half.
  return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | (uint32_t{static_cast<uint16_t>(b)} << 16)));
}

// Channel bytes in the low 8 bytes: (lo, hi) 32-bit sums >> 13, clamped to 0..255.
inline __m128i Channel(__m128i lo, __m128i hi) {
  // Both packs saturate, so a sum too large for 16 bits still ends at 255 and a negative one at 0.
  const __m128i w = _mm_packs_epi32(_mm_srai_epi32(lo, 13), _mm_srai_epi32(hi, 13));
  return _mm_packus_epi16(w, w);
}

struct Rgb8 {
  __m128i r, g, b;  // 8 pixels each, in the low 8 bytes
};

// Pixels 2k .. 2k + 7 of a colour row.
inline Rgb8 ColourPixels(const int16_t* y, const int16_t* cb, const int16_t* cr, int k) {
  const __m128i yt = _mm_add_epi16(Centred(Load(y + 2 * k)), _mm_set1_epi16(112));
  const __m128i u4 = Centred(Load4(cb + k)), v4 = Centred(Load4(cr + k));
  // Doubles each chroma sample (u0 u0 u1 u1 ...) so that every luma lane has its own partner.
  const __m128i u = _mm_unpacklo_epi16(u4, u4), v = _mm_unpacklo_epi16(v4, v4), zero = _mm_setzero_si128();
  // Interleaving puts luma and chroma of one pixel side by side, so _mm_madd_epi16 yields their
  // weighted sum as one 32-bit lane.
  const __m128i yvLo = _mm_unpacklo_epi16(yt, v), yvHi = _mm_unpackhi_epi16(yt, v);
  const __m128i yuLo = _mm_unpacklo_epi16(yt, u), yuHi = _mm_unpackhi_epi16(yt, u);
  const __m128i uLo = _mm_unpacklo_epi16(u, zero), uHi = _mm_unpackhi_epi16(u, zero);
  // Each coefficient has to fit a signed 16-bit lane; the largest here is 16531.
  const __m128i kR = Pair(9535, 13074), kG = Pair(9535, -6660), kGu = Pair(-3203, 0), kB = Pair(9535, 16531);
  Rgb8 p;
  p.r = Channel(_mm_madd_epi16(yvLo, kR), _mm_madd_epi16(yvHi, kR));
  // Green has three terms and one madd adds only two, so u is paired with zero and its product
  // added separately.
  p.g = Channel(_mm_add_epi32(_mm_madd_epi16(yvLo, kG), _mm_madd_epi16(uLo, kGu)),
                _mm_add_epi32(_mm_madd_epi16(yvHi, kG), _mm_madd_epi16(uHi, kGu)));
  p.b = Channel(_mm_madd_epi16(yuLo, kB), _mm_madd_epi16(yuHi, kB));
  return p;
}

// 8 pixels of bytes (a, b, c, 0) in two vectors of four.
inline void Quads(__m128i a, __m128i b, __m128i c, __m128i* lo, __m128i* hi) {
  // The byte unpacks give a0 b0 a1 b1 ... and c0 0 c1 0 ...; the 16-bit unpacks then join them as
  // a0 b0 c0 0. Only the low 8 bytes of each input are used.
  const __m128i ab = _mm_unpacklo_epi8(a, b), c0 = _mm_unpacklo_epi8(c, _mm_setzero_si128());
  *lo = _mm_unpacklo_epi16(ab, c0);
  *hi = _mm_unpackhi_epi16(ab, c0);
}

// Four (a, b, c, 0) pixels as twelve bytes a, b, c.
inline void Store24(uint8_t* out, __m128i quads) {
  for (int half = 0; half < 2; ++half) {
    const uint64_t q = static_cast<uint64_t>(_mm_cvtsi128_si64(half == 0 ? quads : _mm_unpackhi_epi64(quads, quads)));
    // q holds two pixels. The first mask keeps bytes 0..2; the shift by 8 closes the gap left by
    // the zero byte, so the second pixel lands in bytes 3..5.
    const uint64_t packed = (q & 0xFFFFFFu) | ((q >> 8) & 0xFFFFFF000000u);
    // Copies 6 of the 8 bytes, so nothing is written beyond the two pixels.
    std::memcpy(out + 6 * half, &packed, 6);
  }
}

void Yuy2Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m128i luma = X8(Load(y + 2 * k), Load(y + 2 * k + 8));
    const __m128i chroma = X8(Load(cb + k), Load(cr + k));  // Cb in bytes 0..7, Cr in 8..15
    // Gives Cb0 Cr0 Cb1 Cr1 ..., so unpacking with luma below yields Y0 Cb0 Y1 Cr0.
    const __m128i cbcr = _mm_unpacklo_epi8(chroma, _mm_srli_si128(chroma, 8));
    Store(out + 4 * k, _mm_unpacklo_epi8(luma, cbcr));
    Store(out + 4 * k + 16, _mm_unpackhi_epi8(luma, cbcr));
  }
  // With 21 pairs the loop covers 16 and the reference converts 5, starting at byte 64 of the row.
  if (k < pairs) kOutputConversionScalar.yuy2(y + 2 * k, cb + k, cr + k, out + 4 * k, pairs - k);
}

// kBgr only swaps the first and third bytes of a pixel; the matrix step is the same for both
// orders.
template <bool kBgr>
void Rgb32Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  int k = 0;
  for (; k + 4 <= pairs; k += 4) {
    const Rgb8 p = ColourPixels(y, cb, cr, k);
    __m128i lo, hi;
    if (kBgr)
      Quads(p.b, p.g, p.r, &lo, &hi);
    else
      Quads(p.r, p.g, p.b, &lo, &hi);
    Store(out + 8 * k, lo);
    Store(out + 8 * k + 16, hi);
  }
  if (k < pairs)
    (kBgr ? kOutputConversionScalar.bgr : kOutputConversionScalar.rgb)(y + 2 * k, cb + k, cr + k, out + 8 * k,
                                                                       pairs - k);
}

void Bgr24Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  int k = 0;
  for (; k + 4 <= pairs; k += 4) {
    const Rgb8 p = ColourPixels(y, cb, cr, k);
    __m128i lo, hi;
    Quads(p.b, p.g, p.r, &lo, &hi);
    // Four pairs are 8 pixels or 24 bytes, written as two runs of 12.
    Store24(out + 6 * k, lo);
    Store24(out + 6 * k + 12, hi);
  }
  if (k < pairs) kOutputConversionScalar.bgr24(y + 2 * k, cb + k, cr + k, out + 6 * k, pairs - k);
}

void GreyYuy2Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 16 <= pixels; i += 16) {
    const __m128i g = X8(Load(y + i), Load(y + i + 8)), neutral = _mm_set1_epi8(static_cast<char>(128));
    Store(out + 2 * i, _mm_unpacklo_epi8(g, neutral));
    Store(out + 2 * i + 16, _mm_unpackhi_epi8(g, neutral));
  }
  if (i < pixels) kOutputConversionScalar.greyYuy2(y + i, out + 2 * i, pixels - i);
}

// The 16 grey pixels at `y` as four vectors of (g, g, g, 0).
inline void GreyQuads(const int16_t* y, __m128i quads[4]) {
  const __m128i g = X8(Load(y), Load(y + 8));
  Quads(g, g, g, &quads[0], &quads[1]);
  // Quads reads the low 8 bytes only, so pixels 8..15 are moved down first.
  const __m128i upper = _mm_srli_si128(g, 8);
  Quads(upper, upper, upper, &quads[2], &quads[3]);
}

void Grey32Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 16 <= pixels; i += 16) {
    __m128i quads[4];
    GreyQuads(y + i, quads);
    for (int q = 0; q < 4; ++q) Store(out + 4 * i + 16 * q, quads[q]);
  }
  if (i < pixels) kOutputConversionScalar.grey32(y + i, out + 4 * i, pixels - i);
}

void Grey24Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 16 <= pixels; i += 16) {
    __m128i quads[4];
    GreyQuads(y + i, quads);
    // Each vector holds four pixels, which shrink to 12 bytes here, hence the step of 12 where
    // Grey32Row uses 16.
    for (int q = 0; q < 4; ++q) Store24(out + 3 * i + 12 * q, quads[q]);
  }
  if (i < pixels) kOutputConversionScalar.grey24(y + i, out + 3 * i, pixels - i);
}

void Grey8Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 16 <= pixels; i += 16) Store(out + i, X8(Load(y + i), Load(y + i + 8)));
  if (i < pixels) kOutputConversionScalar.grey8(y + i, out + i, pixels - i);
}

}  // namespace

// Positional like the scalar table: Rgb32Row<false> must stay in the rgb slot and Rgb32Row<true>
// in the bgr slot.
const OutputConversionRows kOutputConversionSse2 = {Yuy2Row,     Rgb32Row<false>, Rgb32Row<true>, Bgr24Row,
                                                    GreyYuy2Row, Grey32Row,       Grey24Row,      Grey8Row};

}  // namespace kvkernels
