// RgbToYCbCr_sse2.cpp - RGB to YCbCr, four pairs a step in eight 16-bit lanes per register.
#include <emmintrin.h>

#include <cstring>

#include "kvapi/KVKBase/kernels/colour/RgbToYCbCr_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// Writes just the low four bytes, one chroma byte for each of the four pairs in a step.
void store4(void* p, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(p, &word, 4);
}
void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }

int32_t load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Four pixels of 3 bytes as four dwords (the fourth byte is the next pixel's first and is ignored).
__m128i loadPixels24(const uint8_t* p) {
  return _mm_setr_epi32(load32(p), load32(p + 3), load32(p + 6), load32(p + 9));
}

struct Words {
  __m128i first, second, third;  // the pixel's bytes 0, 1, 2 as words, eight pixels
};

// lo holds pixels 0 to 3 and hi pixels 4 to 7, one per dword; packing them in that order keeps the
// eight words in pixel order.
Words splitPixels(__m128i lo, __m128i hi) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  auto channel = [&](int shift) {
    // After masking, the values are 0 to 255, so the signed pack leaves them unchanged.
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, shift), byte),
                           _mm_and_si128(_mm_srli_epi32(hi, shift), byte));
  };
  return {channel(0), channel(8), channel(16)};
}

// Only the low 16 bits of each product are kept, which is enough because the fast sums fit a
// signed word: luma peaks at 111 x 255 = 28305 and chroma stays within 14280 either way. Larger
// coefficients could wrap without notice.
__m128i dot(__m128i r, __m128i g, __m128i b, int cr, int cg, int cb) {
  return _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(static_cast<int16_t>(cr))),
                                     _mm_mullo_epi16(g, _mm_set1_epi16(static_cast<int16_t>(cg)))),
                       _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<int16_t>(cb))));
}

// Expects channels already multiplied by 4, so that the high half of the product equals the scalar
// term, rounded down separately for each channel, negative products included.
__m128i terms(__m128i r4, __m128i g4, __m128i b4, int cr, int cg, int cb) {
  return _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(r4, _mm_set1_epi16(static_cast<int16_t>(cr))),
                                     _mm_mulhi_epi16(g4, _mm_set1_epi16(static_cast<int16_t>(cg)))),
                       _mm_mulhi_epi16(b4, _mm_set1_epi16(static_cast<int16_t>(cb))));
}

// Y of eight pixels and the chroma words Cb, Cr, Cb, Cr, ... of their four pairs.
void convert(const Words& px, RgbSourceLayout layout, bool precise, __m128i& y, __m128i& c) {
  // The layout decides only whether byte 0 or byte 2 is red; the pixel size was dealt with when
  // the pixels were loaded.
  const bool redFirst = layout == RgbSourceLayout::kRgbx || layout == RgbSourceLayout::kRgb;
  const __m128i r = redFirst ? px.first : px.third, g = px.second, b = redFirst ? px.third : px.first;
  // In each dword the low word belongs to the even pixel of a pair and the high word to the odd
  // one, so these masks pick one pixel of every pair.
  const __m128i even = _mm_set1_epi32(0xFFFF), odd = _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
  if (precise) {
    // Times 4 gives at most 1020, and the 16-bit high half then acts as a shift by 14.
    const __m128i r4 = _mm_slli_epi16(r, 2), g4 = _mm_slli_epi16(g, 2), b4 = _mm_slli_epi16(b, 2);
    y = _mm_add_epi16(terms(r4, g4, b4, 4207, 8260, 1604), _mm_set1_epi16(16));
    const __m128i cb = terms(r4, g4, b4, -2428, -4768, 7196), cr = terms(r4, g4, b4, 7196, -6026, -1170);
    // The precise set takes Cr from even pixels and Cb from odd ones, which leaves each dword as
    // Cr, Cb.
    const __m128i crEvenCbOdd = _mm_or_si128(_mm_and_si128(cr, even), _mm_and_si128(cb, odd));
    // Swapping the two words of every dword restores the Cb, Cr order that the storing code
    // expects from both sets.
    c = _mm_add_epi16(_mm_or_si128(_mm_slli_epi32(crEvenCbOdd, 16), _mm_srli_epi32(crEvenCbOdd, 16)),
                      _mm_set1_epi16(128));
    return;
  }
  // The shift is arithmetic, so negative sums round down as in the reference; a logical shift
  // would turn them into large positive values.
  y = _mm_add_epi16(_mm_srai_epi16(dot(r, g, b, 33, 65, 13), 7), _mm_set1_epi16(16));
  const __m128i cb = _mm_srai_epi16(dot(r, g, b, -19, -37, 56), 7), cr = _mm_srai_epi16(dot(r, g, b, 56, -47, -9), 7);
  // Here Cb already comes from the even pixel and Cr from the odd one, so masking alone gives the
  // Cb, Cr order.
  c = _mm_add_epi16(_mm_or_si128(_mm_and_si128(cb, even), _mm_and_si128(cr, odd)), _mm_set1_epi16(128));
}

}  // namespace

void convertRgbToYCbCr_sse2(const uint8_t* src, int32_t srcPitch, const YCbCrTarget& dst, uint32_t pairs, uint32_t rows,
                            RgbSourceLayout layout, bool precise) {
  const bool wide = layout == RgbSourceLayout::kBgrx || layout == RgbSourceLayout::kRgbx;
  const uint32_t bytes = wide ? 4 : 3;
  // Pairs rounded down to a multiple of 4, so 6 pairs give 4 in the vector loop and 2 for the
  // reference.
  const uint32_t whole = pairs / 4 * 4;
  for (uint32_t row = 0; row < rows; ++row) {
    const uint8_t* in = areaRow(src, srcPitch, row);
    uint8_t* y = areaRow(dst.y, dst.yPitch, row);
    uint8_t* cb = dst.packed ? nullptr : areaRow(dst.cb, dst.chromaPitch, row);
    uint8_t* cr = dst.packed ? nullptr : areaRow(dst.cr, dst.chromaPitch, row);
    for (uint32_t k = 0; k < whole; k += 4) {
      const uint8_t* p = in + 2 * k * bytes;
      // Eight pixels take 32 source bytes at 4 bytes each or 24 at 3 bytes each, hence second
      // loads at 16 and 12.
      const Words px = wide ? splitPixels(load(p), load(p + 16)) : splitPixels(loadPixels24(p), loadPixels24(p + 12));
      __m128i luma, chroma;
      convert(px, layout, precise, luma, chroma);
      // The unsigned pack supplies the clamp to 0..255. Both halves of the result are equal, and
      // only the low eight bytes are used.
      const __m128i yBytes = _mm_packus_epi16(luma, luma), cBytes = _mm_packus_epi16(chroma, chroma);
      if (dst.packed) {
        // Interleaving Y0, Y1, ... with Cb, Cr, ... yields Y0, Cb, Y1, Cr for each pair, 16 bytes
        // for the four pairs.
        store(y + 4 * k, _mm_unpacklo_epi8(yBytes, cBytes));
      } else {
        const __m128i low = _mm_set1_epi16(0xFF), zero = _mm_setzero_si128();
        store8(y + 2 * k, yBytes);
        // Seen as words, cBytes holds Cb in the low byte and Cr in the high byte; the mask keeps
        // Cb here, and the shift on the next line keeps Cr.
        store4(cb + k, _mm_packus_epi16(_mm_and_si128(cBytes, low), zero));
        store4(cr + k, _mm_packus_epi16(_mm_srli_epi16(cBytes, 8), zero));
      }
    }
  }
  if (whole == pairs) return;
  // The target moves past the finished pairs: 4 bytes a pair when packed, 2 luma bytes and 1 byte
  // in each chroma plane when planar. With 4 pairs done that is 16, or 8 and 4.
  const YCbCrTarget rest =
      dst.packed ? YCbCrTarget{dst.y + 4 * whole, nullptr, nullptr, dst.yPitch, 0, true}
                 : YCbCrTarget{dst.y + 2 * whole, dst.cb + whole, dst.cr + whole, dst.yPitch, dst.chromaPitch, false};
  // The pitches are unchanged, so one call covers the remaining pairs of every row, including all
  // of them when there are fewer than 4.
  convertRgbToYCbCr_scalar(src + 2 * whole * bytes, srcPitch, rest, pairs - whole, rows, layout, precise);
}
