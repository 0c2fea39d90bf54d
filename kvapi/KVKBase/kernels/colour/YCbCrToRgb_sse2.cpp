// YCbCrToRgb_sse2.cpp - YCbCr to RGB, 16 pixels a step in eight 16-bit lanes per register.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Converts 16 pixels a step from packed or planar 4:2:2 rows to 24-bit or 32-bit RGB. The two
// loaders bring either source into the same form, Y words beside alternating Cb and Cr words, so
// one conversion serves both; the result is held as separate R, G and B bytes until the store step
// interleaves them in the wanted layout. Columns beyond the last whole 16 go to the scalar twin,
// whose results this arithmetic has to match bit for bit.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
__m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

struct Rgb16 {
  __m128i r, g, b;  // 16 pixels as bytes
};

// R, G and B words of 8 pixels from their Y words and their chroma words Cb, Cr, Cb, Cr, ... (pair k
// in lanes 2k and 2k + 1, beside the Y of its two pixels).
[[gnu::always_inline]] inline void convert8(__m128i y, __m128i uv, __m128i& r, __m128i& g, __m128i& b) {
  // The saturating subtraction takes Y below 16 to 0. The shifted value reaches 239 x 256 = 61184,
  // too big for a signed word, hence the unsigned high product.
  const __m128i luma =
      _mm_mulhi_epu16(_mm_slli_epi16(_mm_subs_epu16(y, _mm_set1_epi16(16)), 8), _mm_set1_epi16(0x2543));
  // Ranges from -16384 to 16256, so it fits a signed word.
  const __m128i c = _mm_slli_epi16(_mm_sub_epi16(uv, _mm_set1_epi16(128)), 7);
  // The zero half of the factor clears the Cb lanes, leaving Rv in the odd lanes only; the OR with
  // the shifted copy can then fill both lanes of the pair. Bu works the same way from the even
  // lanes.
  const __m128i rv = _mm_mulhi_epi16(c, _mm_set1_epi32(0x66250000));
  const __m128i bu = _mm_mulhi_epi16(c, _mm_set1_epi32(0x0000408D));
  const __m128i gt = _mm_mulhi_epi16(c, _mm_set1_epi32(0x34081913));
  const __m128i rvBoth = _mm_or_si128(rv, _mm_srli_epi32(rv, 16));
  const __m128i bu2 = _mm_add_epi16(bu, bu);
  const __m128i buBoth = _mm_or_si128(bu2, _mm_slli_epi32(bu2, 16));
  // gt holds Gu in even and Gv in odd lanes; adding a copy with the two swapped gives Gv + Gu for
  // both pixels.
  const __m128i gtBoth = _mm_add_epi16(gt, _mm_or_si128(_mm_slli_epi32(gt, 16), _mm_srli_epi32(gt, 16)));
  const __m128i half = _mm_set1_epi16(16);
  r = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(luma, rvBoth), half), 5);
  g = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(luma, gtBoth), half), 5);
  b = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(luma, buBoth), half), 5);
}

[[gnu::always_inline]] inline Rgb16 convert16(__m128i y0, __m128i uv0, __m128i y1, __m128i uv1) {
  __m128i r0, g0, b0, r1, g1, b1;
  convert8(y0, uv0, r0, g0, b0);
  convert8(y1, uv1, r1, g1, b1);
  // The unsigned saturation of the pack is the clamp to 0..255.
  return {_mm_packus_epi16(r0, r1), _mm_packus_epi16(g0, g1), _mm_packus_epi16(b0, b1)};
}

// In a packed row the high bytes already alternate Cb and Cr beside the Y of their pair, so a mask
// and a shift are all the sorting needed.
[[gnu::always_inline]] inline Rgb16 loadPacked(const uint8_t* in) {
  const __m128i a = load(in), b = load(in + 16), low = _mm_set1_epi16(0x00FF);
  return convert16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8), _mm_and_si128(b, low), _mm_srli_epi16(b, 8));
}

[[gnu::always_inline]] inline Rgb16 loadPlanar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr) {
  const __m128i zero = _mm_setzero_si128(), luma = load(y);
  // 16 pixels own just 8 bytes of each chroma plane, and load8 reads no more than that.
  const __m128i uv = _mm_unpacklo_epi8(load8(cb), load8(cr));
  return convert16(_mm_unpacklo_epi8(luma, zero), _mm_unpacklo_epi8(uv, zero), _mm_unpackhi_epi8(luma, zero),
                   _mm_unpackhi_epi8(uv, zero));
}

// Four registers of four 4-byte pixels each: first, second, third byte, then 0.
[[gnu::always_inline]] inline void toPixels32(__m128i first, __m128i second, __m128i third, __m128i out[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ab0 = _mm_unpacklo_epi8(first, second), ab1 = _mm_unpackhi_epi8(first, second);
  const __m128i c0 = _mm_unpacklo_epi8(third, zero), c1 = _mm_unpackhi_epi8(third, zero);
  out[0] = _mm_unpacklo_epi16(ab0, c0);
  out[1] = _mm_unpackhi_epi16(ab0, c0);
  out[2] = _mm_unpacklo_epi16(ab1, c1);
  out[3] = _mm_unpackhi_epi16(ab1, c1);
}

// Four 4-byte pixels with a zero fourth byte squeezed into the low 12 bytes.
[[gnu::always_inline]] inline __m128i squeeze(__m128i v) {
  // Closes the gap inside each 8-byte half: bytes a b c 0 d e f 0 become a b c d e f 0 0.
  const __m128i pairs = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi64x(0x00FFFFFF)),
                                     _mm_and_si128(_mm_srli_epi64(v, 8), _mm_set1_epi64x(0x0000FFFFFF000000)));
  // Moves the upper six bytes down to byte 6. The top 4 bytes end up zero, which the ORs in
  // store16 depend on.
  return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

[[gnu::always_inline]] inline void store16(uint8_t* out, const Rgb16& px, RgbLayout layout) {
  const bool redFirst = layout == RgbLayout::kRgb0 || layout == RgbLayout::kRgb;
  __m128i p[4];
  toPixels32(redFirst ? px.r : px.b, px.g, redFirst ? px.b : px.r, p);
  if (layout == RgbLayout::kBgr0 || layout == RgbLayout::kRgb0) {
    for (int i = 0; i < 4; ++i) store(out + 16 * i, p[i]);
    return;
  }
  const __m128i c0 = squeeze(p[0]), c1 = squeeze(p[1]), c2 = squeeze(p[2]), c3 = squeeze(p[3]);
  // Joins four 12-byte runs into exactly 48 bytes: 12 + 4, 8 + 8, then 4 + 12, so nothing is
  // written past the sixteenth pixel.
  store(out, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
  store(out + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
  store(out + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

}  // namespace

void convertYCbCrToRgb_sse2(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                            RgbLayout layout) {
  const uint32_t whole = width / 16 * 16;
  const uint32_t bytes = layout == RgbLayout::kBgr0 || layout == RgbLayout::kRgb0 ? 4 : 3;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* y = areaRow(src.y, src.yPitch, r);
    uint8_t* out = areaRow(dst, dstPitch, r);
    if (src.packed) {
      for (uint32_t x = 0; x < whole; x += 16) store16(out + bytes * x, loadPacked(y + 2 * x), layout);
    } else {
      const uint8_t* cb = areaRow(src.cb, src.chromaPitch, r);
      const uint8_t* cr = areaRow(src.cr, src.chromaPitch, r);
      for (uint32_t x = 0; x < whole; x += 16)
        store16(out + bytes * x, loadPlanar(y + x, cb + x / 2, cr + x / 2), layout);
    }
  }
  // Returning here also skips the tail call when the width is a multiple of 16, 0 included.
  if (whole == width) return;
  // A copy, since src is const; only the pointers move and the pitches still hold. Because whole
  // is a multiple of 16, the tail starts on a pair boundary and its chroma stays in step. For
  // width 45 the scalar twin gets 13 pixels, from packed byte 64 or from y + 32 and cb + 16.
  YCbCrSource rest = src;
  if (src.packed) {
    rest.y += 2 * whole;
  } else {
    rest.y += whole, rest.cb += whole / 2, rest.cr += whole / 2;
  }
  convertYCbCrToRgb_scalar(rest, dst + bytes * whole, dstPitch, width - whole, rows, layout);
}
