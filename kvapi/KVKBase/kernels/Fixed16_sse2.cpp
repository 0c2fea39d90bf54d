// Fixed16_sse2.cpp - fixed-point conversions in 16-bit SSE2 lanes, 16 samples a step.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/Fixed16_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Performs the byte and sixteenths conversions with 128-bit registers, taking 16 samples a step as
// two groups of eight 16-bit lanes. Bytes are widened by interleaving them with zero, computed on
// in the lanes, and for byte output packed back together with clamping. Columns past the last
// multiple of 16 go to the scalar twin once the vector loop has covered the rows, so both must
// produce identical values. Unaligned loads and stores leave the row addresses unrestricted.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Sixteenths in 16-bit lanes, shifted right by 4 and narrowed with clamping.
__m128i narrowSixteenths(__m128i lo, __m128i hi) {
  // Arithmetic shifts keep the sign, which the pack needs: it reads its input as signed, sending
  // -1 to 0 and 300 to 255. The first argument fills the lower eight bytes, so lo must hold the
  // earlier samples.
  return _mm_packus_epi16(_mm_srai_epi16(lo, 4), _mm_srai_epi16(hi, 4));
}

}  // namespace

void mmxBytesToFixed16_sse2(const uint8_t* src, int32_t srcPitch, int16_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows) {
  // The step is 16 samples because that is one full register of bytes; width 20 gives 16 here and
  // 4 for the scalar twin.
  const uint32_t whole = width / 16 * 16;
  // Interleaving with zero puts each source byte in the low half of its lane with a zero high
  // half, which is an unsigned widening.
  const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = areaRow(src, srcPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i b = load(in + i);
      // The lower eight bytes go to the first eight outputs and the upper eight to the next; byte
      // 130 becomes (130 - 128) << 4 = 32.
      store(out + i, _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(b, zero), centre), 4));
      store(out + i + 8, _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(b, zero), centre), 4));
    }
  }
  if (whole < width) mmxBytesToFixed16_scalar(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxFixed16ToBytes_sse2(const int16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  // This joins the recentring, 128 * 16 = 2048, with the rounding half of 8. Input -2048 therefore
  // gives 8 >> 4 = 0.
  const __m128i offset = _mm_set1_epi16(2056);
  for (uint32_t y = 0; y < rows; ++y) {
    const int16_t* in = areaRow(src, srcPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    // One step reads two registers of 16-bit input and writes one register of bytes. The additions
    // wrap at 16 bits, which the scalar twin imitates with its cast.
    for (uint32_t i = 0; i < whole; i += 16)
      store(out + i, narrowSixteenths(_mm_add_epi16(load(in + i), offset), _mm_add_epi16(load(in + i + 8), offset)));
  }
  // Skipped when the width is a multiple of 16; otherwise the tail is 1 to 15 columns over the
  // same rows and pitches.
  if (whole < width) mmxFixed16ToBytes_scalar(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxDiffBytesToFixed16_sse2(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int16_t* dst,
                                int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      // Loading 16 bytes from both inputs is in bounds, because i + 16 never exceeds whole.
      const __m128i va = load(ra + i), vb = load(rb + i);
      // Widening comes before the subtraction because 8-bit lanes could not hold a result such as
      // 10 - 200 = -190, stored as -3040.
      store(out + i, _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)), 4));
      store(out + i + 8, _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)), 4));
    }
  }
  if (whole < width)
    mmxDiffBytesToFixed16_scalar(a + whole, aPitch, b + whole, bPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxAddFixed16ToBytes_sse2(const uint8_t* b, int32_t bPitch, const int16_t* f, int32_t fPitch, uint8_t* dst,
                               int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  // half makes the later shift by 4 round to nearest instead of down: byte 50 with difference 8
  // gives 800 + 8 + 8 = 816, and 816 >> 4 = 51.
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(8);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* rb = areaRow(b, bPitch, y);
    const int16_t* rf = areaRow(f, fPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i bytes = load(rb + i);
      // A byte contributes at most 255 * 16 = 4080, and with the 8 the sum stays within the lane
      // for differences up to 28679; beyond that it can wrap.
      const __m128i lo =
          _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(bytes, zero), 4), load(rf + i)), half);
      const __m128i hi =
          _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(bytes, zero), 4), load(rf + i + 8)), half);
      // Clamping happens here, after the addition, so byte 250 plus a difference of 160 (ten
      // units) gives 260 and is stored as 255.
      store(out + i, narrowSixteenths(lo, hi));
    }
  }
  if (whole < width)
    mmxAddFixed16ToBytes_scalar(b + whole, bPitch, f + whole, fPitch, dst + whole, dstPitch, width - whole, rows);
}
