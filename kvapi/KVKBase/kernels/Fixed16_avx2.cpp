// Fixed16_avx2.cpp - fixed-point conversions in 16-bit AVX2 lanes, 16 samples a step.
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/Fixed16_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Converts between bytes and signed 16-bit numbers counted in sixteenths, either centred on 128 or
// as the difference of two byte areas. The four kernels share one shape: columns up to the last
// multiple of 16 go through 256-bit registers row by row, and the remaining right-hand columns are
// then handed to the scalar twin as a narrower area. Results must equal the scalar ones bit for
// bit, since both can write parts of the same row. Loads and stores are the unaligned forms, so
// rows may start at any address.
__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
// Reads exactly 16 bytes and zero-extends them in order across both 128-bit halves, so no lane
// fix-up is needed afterwards.
__m256i widen(const uint8_t* p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

// 16 sixteenths shifted right by 4 and narrowed with clamping into 16 bytes.
void storeNarrowed(uint8_t* p, __m256i v) {
  // The shift is arithmetic so that negative sums stay negative and clamp to 0; a logical shift
  // would turn them into large positive values and give 255.
  const __m256i s = _mm256_srai_epi16(v, 4);
  // The two halves are packed with the 128-bit instruction because the 256-bit pack works per lane
  // and would leave the samples out of order.
  const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}

}  // namespace

void mmxBytesToFixed16_avx2(const uint8_t* src, int32_t srcPitch, int16_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows) {
  // Width 37 gives 32 here and leaves 5 columns; a width below 16 gives 0, and the scalar twin
  // does the whole job.
  const uint32_t whole = width / 16 * 16;
  const __m256i centre = _mm256_set1_epi16(128);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = areaRow(src, srcPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16)
      store(out + i, _mm256_slli_epi16(_mm256_sub_epi16(widen(in + i), centre), 4));
  }
  // The pitches are passed on unchanged, because moving the start to the right does not alter the
  // distance between rows.
  if (whole < width) mmxBytesToFixed16_scalar(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxFixed16ToBytes_avx2(const int16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                            uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  // 2056 is 128 * 16 + 8: the centre in sixteenths plus half a unit for rounding. Input 7 gives
  // 2063 >> 4 = 128, input 8 gives 2064 >> 4 = 129.
  const __m256i offset = _mm256_set1_epi16(2056);
  for (uint32_t y = 0; y < rows; ++y) {
    const int16_t* in = areaRow(src, srcPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    // The addition wraps instead of saturating: an input above 30711 turns negative and ends as 0,
    // exactly as in the scalar twin.
    for (uint32_t i = 0; i < whole; i += 16) storeNarrowed(out + i, _mm256_add_epi16(load(in + i), offset));
  }
  if (whole < width) mmxFixed16ToBytes_scalar(src + whole, srcPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxDiffBytesToFixed16_avx2(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int16_t* dst,
                                int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    // Both operands are widened before subtracting, so the difference keeps its sign; times 16 it
    // spans -4080 to 4080 and fits the lane.
    for (uint32_t i = 0; i < whole; i += 16)
      store(out + i, _mm256_slli_epi16(_mm256_sub_epi16(widen(ra + i), widen(rb + i)), 4));
  }
  if (whole < width)
    mmxDiffBytesToFixed16_scalar(a + whole, aPitch, b + whole, bPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxAddFixed16ToBytes_avx2(const uint8_t* b, int32_t bPitch, const int16_t* f, int32_t fPitch, uint8_t* dst,
                               int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  // Half of one unit in sixteenths, so that the truncating shift rounds to nearest, with ties
  // going up.
  const __m256i half = _mm256_set1_epi16(8);
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* rb = areaRow(b, bPitch, y);
    const int16_t* rf = areaRow(f, fPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    // For byte 100 and difference -24 the sum is 1600 - 24 + 8 = 1584, and 1584 >> 4 stores 99.
    for (uint32_t i = 0; i < whole; i += 16)
      storeNarrowed(out + i,
                    _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(widen(rb + i), 4), load(rf + i)), half));
  }
  if (whole < width)
    mmxAddFixed16ToBytes_scalar(b + whole, bPitch, f + whole, fPitch, dst + whole, dstPitch, width - whole, rows);
}
