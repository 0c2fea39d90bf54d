// YCbCrToPlanar_sse2.cpp - repacking by masking, packing and interleaving, 8 pairs a step.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Repacks 4:2:2 rows to and from planes in steps of 8 pairs, that is 32 packed bytes, 16 luma
// bytes and 8 bytes of each chroma plane. The 8-byte load and store keep chroma access within
// those 8 bytes. Pairs beyond the last whole step go to the scalar twin, after the steps of all
// rows are done.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
__m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }

}  // namespace

void splitYCbCrPairs_sse2(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                          int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows) {
  const uint32_t whole = pairs / 8 * 8;
  const __m128i low = _mm_set1_epi16(0x00FF);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = areaRow(packed, packedPitch, r);
    uint8_t* ry = areaRow(y, yPitch, r);
    uint8_t* rcb = areaRow(cb, chromaPitch, r);
    uint8_t* rcr = areaRow(cr, chromaPitch, r);
    for (uint32_t k = 0; k < whole; k += 8) {
      const __m128i p0 = load(in + 4 * k), p1 = load(in + 4 * k + 16);
      store(ry + 2 * k, _mm_packus_epi16(_mm_and_si128(p0, low), _mm_and_si128(p1, low)));
      const __m128i chroma = _mm_packus_epi16(_mm_srli_epi16(p0, 8), _mm_srli_epi16(p1, 8));
      // Only the low 8 bytes are stored, so the second operand of the pack is filler and its
      // saturated values are dropped.
      store8(rcb + k, _mm_packus_epi16(_mm_and_si128(chroma, low), chroma));
      store8(rcr + k, _mm_packus_epi16(_mm_srli_epi16(chroma, 8), chroma));
    }
  }
  // Runs for 1 to 7 leftover pairs. With 13 pairs the scalar twin gets 5, starting at packed + 32,
  // y + 16, cb + 8 and cr + 8, with unchanged pitches.
  if (whole < pairs)
    splitYCbCrPairs_scalar(packed + 4 * whole, packedPitch, y + 2 * whole, cb + whole, cr + whole, yPitch, chromaPitch,
                           pairs - whole, rows);
}

void mergeYCbCrPairs_sse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                          uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows) {
  const uint32_t whole = pairs / 8 * 8;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* ry = areaRow(y, yPitch, r);
    const uint8_t* rcb = areaRow(cb, chromaPitch, r);
    const uint8_t* rcr = areaRow(cr, chromaPitch, r);
    uint8_t* out = areaRow(packed, packedPitch, r);
    for (uint32_t k = 0; k < whole; k += 8) {
      const __m128i luma = load(ry + 2 * k);
      // Gives Cb0, Cr0, Cb1, Cr1 and so on, so interleaving with luma puts Cb after each even Y
      // and Cr after each odd one.
      const __m128i chroma = _mm_unpacklo_epi8(load8(rcb + k), load8(rcr + k));
      store(out + 4 * k, _mm_unpacklo_epi8(luma, chroma));
      store(out + 4 * k + 16, _mm_unpackhi_epi8(luma, chroma));
    }
  }
  if (whole < pairs)
    mergeYCbCrPairs_scalar(y + 2 * whole, cb + whole, cr + whole, yPitch, chromaPitch, packed + 4 * whole, packedPitch,
                           pairs - whole, rows);
}
