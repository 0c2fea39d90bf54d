// Rgb16YCbCr_sse2.cpp - 16-bit RGB conversions, eight pixels a step in 16-bit lanes.
#include <emmintrin.h>

#include <cstring>
#include <utility>

#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Converts four pairs, that is eight pixels, a step in 16-bit lanes: toPlanes8 splits words into
// Y, Cb and Cr, and toRgb8 goes back. The exported functions run these over the whole groups of
// each row and then hand the leftover pairs of all rows to the scalar reference. Both helpers
// truncate each product separately, as the reference does.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
__m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
// Touches exactly 4 bytes, so a chroma row is not read past its group; memcpy avoids any alignment
// demand.
__m128i load4(const void* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
void store4(void* p, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(p, &word, 4);
}

// Constants above 32767, such as 33038, turn negative in the cast, but the unsigned multiply reads
// the same bits as the intended value.
__m128i hp(__m128i v, int c) { return _mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<int16_t>(c))); }
__m128i k16(int c) { return _mm_set1_epi16(static_cast<int16_t>(c)); }

bool is565(Rgb16Layout l) { return l == Rgb16Layout::k565 || l == Rgb16Layout::k565RedFirst; }
bool redLow(Rgb16Layout l) { return l == Rgb16Layout::k555RedFirst || l == Rgb16Layout::k565RedFirst; }

// Reads 8 words and writes 8 Y, 4 Cb and 4 Cr bytes.
void toPlanes8(const uint16_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr, Rgb16Layout layout) {
  const __m128i w = load(in), five = k16(0x1F);
  const __m128i low = _mm_slli_epi16(_mm_and_si128(w, five), 3);
  const __m128i green = is565(layout) ? _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(w, 5), k16(0x3F)), 2)
                                      : _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(w, 5), five), 3);
  const __m128i high = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(w, is565(layout) ? 11 : 10), five), 3);
  const __m128i r = redLow(layout) ? low : high, b = redLow(layout) ? high : low;
  const __m128i luma =
      _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(hp(b, 6416), hp(green, 33038)), hp(r, 16828)), k16(16));
  // Cb and Cr are computed for all eight pixels, although half of each is discarded below. Values
  // may be negative here, so the later narrowing must be signed.
  const __m128i cbAll =
      _mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(hp(b, 28784), hp(green, 19060)), hp(r, 9713)), k16(128));
  const __m128i crAll =
      _mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(hp(r, 28784), hp(green, 24103)), hp(b, 4680)), k16(128));
  // Each 32-bit lane holds one pair, the even pixel in its low word. The arithmetic shift keeps
  // the odd word with its sign; shifting left first does the same for the even word.
  const __m128i cbOdd = _mm_srai_epi32(cbAll, 16), crEven = _mm_srai_epi32(_mm_slli_epi32(crAll, 16), 16);
  // The first pack puts Cb in words 0-3 and Cr in words 4-7; the second clamps them to 0..255,
  // leaving Cb in bytes 0-3 and Cr in bytes 4-7.
  const __m128i chroma = _mm_packus_epi16(_mm_packs_epi32(cbOdd, crEven), _mm_setzero_si128());
  store8(y, _mm_packus_epi16(luma, luma));
  store4(cb, chroma);
  store4(cr, _mm_srli_si128(chroma, 4));
}

void toRgb8(uint16_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, Rgb16Layout layout) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i luma = _mm_unpacklo_epi8(load8(y), zero);
  // Unpacking the bytes with themselves repeats each one (c0 c0 c1 c1 ...), so both pixels of a
  // pair share its chroma.
  const __m128i cbw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load4(cb), load4(cb)), zero);
  const __m128i crw = _mm_unpacklo_epi8(_mm_unpacklo_epi8(load4(cr), load4(cr)), zero);
  const __m128i yc = _mm_sub_epi16(_mm_add_epi16(luma, hp(luma, 10747)), k16(18));
  const __m128i gu = _mm_sub_epi16(hp(cbw, 25690), k16(50));
  const __m128i bu = _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(cbw, cbw), hp(cbw, 1114)), k16(258));
  const __m128i rv = _mm_sub_epi16(_mm_add_epi16(crw, hp(crw, 39059)), k16(204));
  const __m128i gv = _mm_sub_epi16(hp(crw, 53280), k16(104));
  // Clamping stays in words because the results are shifted into 16-bit pixels next; an unclamped
  // negative or a value above 255 would corrupt neighbouring fields.
  auto clamp = [&](__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, zero), k16(255)); };
  __m128i r = clamp(_mm_adds_epi16(yc, rv));
  const __m128i g = clamp(_mm_subs_epi16(yc, _mm_adds_epi16(gu, gv)));
  __m128i b = clamp(_mm_adds_epi16(yc, bu));
  if (redLow(layout)) std::swap(r, b);
  const __m128i top = k16(0xF8);
  // Blue needs no mask: after the clamp, a shift right by 3 leaves at most 31.
  const __m128i word = is565(layout) ? _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, top), 8),
                                                                 _mm_slli_epi16(_mm_and_si128(g, k16(0xFC)), 3)),
                                                    _mm_srli_epi16(b, 3))
                                     : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, top), 7),
                                                                 _mm_slli_epi16(_mm_and_si128(g, top), 2)),
                                                    _mm_srli_epi16(b, 3));
  store(out, word);
}

}  // namespace

void convertRgb16ToYCbCr_sse2(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout) {
  // Counts pairs, not pixels: 6 pairs give whole = 4, and the other 2 go to the scalar code.
  const uint32_t whole = pairs / 4 * 4;
  for (uint32_t row = 0; row < rows; ++row) {
    const uint16_t* in = areaRow(src, srcPitch, row);
    uint8_t* ry = areaRow(y, yPitch, row);
    uint8_t* rcb = areaRow(cb, chromaPitch, row);
    uint8_t* rcr = areaRow(cr, chromaPitch, row);
    // The 16-bit and Y pointers advance by two elements per pair, the chroma pointers by one.
    for (uint32_t k = 0; k < whole; k += 4) toPlanes8(in + 2 * k, ry + 2 * k, rcb + k, rcr + k, layout);
  }
  // Rounding to 4 pixels can leave 2 pairs here, for example at width 4, where the vector loop
  // does nothing.
  if (whole < pairs)
    convertRgb16ToYCbCr_scalar(src + 2 * whole, srcPitch, y + 2 * whole, cb + whole, cr + whole, yPitch, chromaPitch,
                               pairs - whole, rows, layout);
}

void convertYCbCrToRgb16_sse2(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                              int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout) {
  // Pair counts from toRgb16 are multiples of 4 and leave no remainder; direct callers of the pair
  // form may have one.
  const uint32_t whole = pairs / 4 * 4;
  for (uint32_t row = 0; row < rows; ++row) {
    uint16_t* out = areaRow(dst, dstPitch, row);
    const uint8_t* ry = areaRow(y, yPitch, row);
    const uint8_t* rcb = areaRow(cb, chromaPitch, row);
    const uint8_t* rcr = areaRow(cr, chromaPitch, row);
    for (uint32_t k = 0; k < whole; k += 4) toRgb8(out + 2 * k, ry + 2 * k, rcb + k, rcr + k, layout);
  }
  // Pointers move past the finished columns while the pitches stay, so the reference fills the
  // right edge of every row.
  if (whole < pairs)
    convertYCbCrToRgb16_scalar(dst + 2 * whole, dstPitch, y + 2 * whole, cb + whole, cr + whole, yPitch, chromaPitch,
                               pairs - whole, rows, layout);
}
