// OutputConversion_avx2.cpp - the row converters on 16 (colour) or 32 (YUY2, grey) pixels per step.
//
// The 256-bit packs and unpacks work within 128-bit halves; each converter orders its results back
// into memory order before storing.
#include <immintrin.h>

#include <cstring>

#include "kvapi/kvcodec/kernels/pixels/OutputConversion_twins.h"

namespace kvkernels {
namespace {

inline __m256i Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m128i Load128(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// (c + 8) >> 4 exactly, in 16 bits.
inline __m256i Centred(__m256i c) {
  const __m256i low = _mm256_add_epi16(_mm256_and_si256(c, _mm256_set1_epi16(15)), _mm256_set1_epi16(8));
  return _mm256_add_epi16(_mm256_srai_epi16(c, 4), _mm256_srli_epi16(low, 4));
}
inline __m128i Centred(__m128i c) {
  const __m128i low = _mm_add_epi16(_mm_and_si128(c, _mm_set1_epi16(15)), _mm_set1_epi16(8));
  return _mm_add_epi16(_mm_srai_epi16(c, 4), _mm_srli_epi16(low, 4));
}

// X8 of 32 samples as bytes in memory order.
inline __m256i X8(const int16_t* y) {
  const __m256i bias = _mm256_set1_epi16(128);
  const __m256i packed =
      _mm256_packus_epi16(_mm256_add_epi16(Centred(Load(y)), bias), _mm256_add_epi16(Centred(Load(y + 16)), bias));
  return _mm256_permute4x64_epi64(packed, 0xD8);
}

// Two vectors whose halves hold blocks (0, 2) and (1, 3) as blocks 0 .. 3 in memory order.
inline void StoreHalves(uint8_t* out, __m256i lo, __m256i hi) {
  Store(out, _mm256_permute2x128_si256(lo, hi, 0x20));
  Store(out + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
}

inline __m256i Pair(int16_t a, int16_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | (uint32_t{static_cast<uint16_t>(b)} << 16)));
}

// 16 channel values (32-bit sums >> 13 clamped to 0..255) as bytes 0..7 of each half: pixels 0..7
// in the low half, 8..15 in the high half.
inline __m256i Channel(__m256i lo, __m256i hi) {
  const __m256i w = _mm256_packs_epi32(_mm256_srai_epi32(lo, 13), _mm256_srai_epi32(hi, 13));
  return _mm256_packus_epi16(w, w);
}

// The chroma of pairs k .. k + 7, centred and doubled per pixel: 16 lanes in memory order.
inline __m256i PerPixel(const int16_t* c) {
  const __m128i v = Centred(Load128(c));
  return _mm256_set_m128i(_mm_unpackhi_epi16(v, v), _mm_unpacklo_epi16(v, v));
}

// Pixels 2k .. 2k + 15 of a colour row as (a, b, c, 0) quads, four per 128-bit block, in memory
// order over `lo` (pixels 0 .. 7) and `hi` (8 .. 15).
template <bool kBgr>
inline void ColourQuads(const int16_t* y, const int16_t* cb, const int16_t* cr, int k, __m256i* lo, __m256i* hi) {
  const __m256i yt = _mm256_add_epi16(Centred(Load(y + 2 * k)), _mm256_set1_epi16(112));
  const __m256i u = PerPixel(cb + k), v = PerPixel(cr + k), zero = _mm256_setzero_si256();
  const __m256i yvLo = _mm256_unpacklo_epi16(yt, v), yvHi = _mm256_unpackhi_epi16(yt, v);
  const __m256i yuLo = _mm256_unpacklo_epi16(yt, u), yuHi = _mm256_unpackhi_epi16(yt, u);
  const __m256i uLo = _mm256_unpacklo_epi16(u, zero), uHi = _mm256_unpackhi_epi16(u, zero);
  const __m256i kR = Pair(9535, 13074), kG = Pair(9535, -6660), kGu = Pair(-3203, 0), kB = Pair(9535, 16531);
  const __m256i r = Channel(_mm256_madd_epi16(yvLo, kR), _mm256_madd_epi16(yvHi, kR));
  const __m256i g = Channel(_mm256_add_epi32(_mm256_madd_epi16(yvLo, kG), _mm256_madd_epi16(uLo, kGu)),
                            _mm256_add_epi32(_mm256_madd_epi16(yvHi, kG), _mm256_madd_epi16(uHi, kGu)));
  const __m256i b = Channel(_mm256_madd_epi16(yuLo, kB), _mm256_madd_epi16(yuHi, kB));
  const __m256i first = kBgr ? b : r, third = kBgr ? r : b;
  const __m256i ab = _mm256_unpacklo_epi8(first, g), c0 = _mm256_unpacklo_epi8(third, zero);
  const __m256i quadsLo = _mm256_unpacklo_epi16(ab, c0), quadsHi = _mm256_unpackhi_epi16(ab, c0);
  *lo = _mm256_permute2x128_si256(quadsLo, quadsHi, 0x20);
  *hi = _mm256_permute2x128_si256(quadsLo, quadsHi, 0x31);
}

// Four (a, b, c, 0) pixels as twelve bytes a, b, c.
inline void Store24(uint8_t* out, __m128i quads) {
  for (int half = 0; half < 2; ++half) {
    const uint64_t q = static_cast<uint64_t>(_mm_cvtsi128_si64(half == 0 ? quads : _mm_unpackhi_epi64(quads, quads)));
    const uint64_t packed = (q & 0xFFFFFFu) | ((q >> 8) & 0xFFFFFF000000u);
    std::memcpy(out + 6 * half, &packed, 6);
  }
}

inline void Store24x8(uint8_t* out, __m256i quads) {
  Store24(out, _mm256_castsi256_si128(quads));
  Store24(out + 12, _mm256_extracti128_si256(quads, 1));
}

void Yuy2Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  int k = 0;
  for (; k + 16 <= pairs; k += 16) {
    const __m256i luma = X8(y + 2 * k);
    const __m256i bias = _mm256_set1_epi16(128);
    // Per half: Cb of 8 pairs then Cr of the same 8 pairs.
    const __m256i chroma = _mm256_packus_epi16(_mm256_add_epi16(Centred(Load(cb + k)), bias),
                                               _mm256_add_epi16(Centred(Load(cr + k)), bias));
    const __m256i cbcr = _mm256_unpacklo_epi8(chroma, _mm256_srli_si256(chroma, 8));  // memory order
    StoreHalves(out + 4 * k, _mm256_unpacklo_epi8(luma, cbcr), _mm256_unpackhi_epi8(luma, cbcr));
  }
  if (k < pairs) kOutputConversionScalar.yuy2(y + 2 * k, cb + k, cr + k, out + 4 * k, pairs - k);
}

template <bool kBgr>
void Rgb32Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    __m256i lo, hi;
    ColourQuads<kBgr>(y, cb, cr, k, &lo, &hi);
    Store(out + 8 * k, lo);
    Store(out + 8 * k + 32, hi);
  }
  if (k < pairs)
    (kBgr ? kOutputConversionScalar.bgr : kOutputConversionScalar.rgb)(y + 2 * k, cb + k, cr + k, out + 8 * k,
                                                                       pairs - k);
}

void Bgr24Row(const int16_t* y, const int16_t* cb, const int16_t* cr, uint8_t* out, int pairs) {
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    __m256i lo, hi;
    ColourQuads<true>(y, cb, cr, k, &lo, &hi);
    Store24x8(out + 6 * k, lo);
    Store24x8(out + 6 * k + 24, hi);
  }
  if (k < pairs) kOutputConversionScalar.bgr24(y + 2 * k, cb + k, cr + k, out + 6 * k, pairs - k);
}

void GreyYuy2Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 32 <= pixels; i += 32) {
    const __m256i g = X8(y + i), neutral = _mm256_set1_epi8(static_cast<char>(128));
    StoreHalves(out + 2 * i, _mm256_unpacklo_epi8(g, neutral), _mm256_unpackhi_epi8(g, neutral));
  }
  if (i < pixels) kOutputConversionScalar.greyYuy2(y + i, out + 2 * i, pixels - i);
}

// Grey pixels i .. i + 7 of the bytes `g` (in memory order) as (g, g, g, 0) quads.
inline __m256i GreyQuads(__m128i g8) {
  return _mm256_mullo_epi32(_mm256_cvtepu8_epi32(g8), _mm256_set1_epi32(0x010101));
}

void Grey32Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 32 <= pixels; i += 32) {
    const __m256i g = X8(y + i);
    const __m128i lo = _mm256_castsi256_si128(g), hi = _mm256_extracti128_si256(g, 1);
    Store(out + 4 * i, GreyQuads(lo));
    Store(out + 4 * i + 32, GreyQuads(_mm_srli_si128(lo, 8)));
    Store(out + 4 * i + 64, GreyQuads(hi));
    Store(out + 4 * i + 96, GreyQuads(_mm_srli_si128(hi, 8)));
  }
  if (i < pixels) kOutputConversionScalar.grey32(y + i, out + 4 * i, pixels - i);
}

void Grey24Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 32 <= pixels; i += 32) {
    const __m256i g = X8(y + i);
    const __m128i lo = _mm256_castsi256_si128(g), hi = _mm256_extracti128_si256(g, 1);
    Store24x8(out + 3 * i, GreyQuads(lo));
    Store24x8(out + 3 * i + 24, GreyQuads(_mm_srli_si128(lo, 8)));
    Store24x8(out + 3 * i + 48, GreyQuads(hi));
    Store24x8(out + 3 * i + 72, GreyQuads(_mm_srli_si128(hi, 8)));
  }
  if (i < pixels) kOutputConversionScalar.grey24(y + i, out + 3 * i, pixels - i);
}

void Grey8Row(const int16_t* y, uint8_t* out, int pixels) {
  int i = 0;
  for (; i + 32 <= pixels; i += 32) Store(out + i, X8(y + i));
  if (i < pixels) kOutputConversionScalar.grey8(y + i, out + i, pixels - i);
}

}  // namespace

const OutputConversionRows kOutputConversionAvx2 = {Yuy2Row,     Rgb32Row<false>, Rgb32Row<true>, Bgr24Row,
                                                    GreyYuy2Row, Grey32Row,       Grey24Row,      Grey8Row};

}  // namespace kvkernels
