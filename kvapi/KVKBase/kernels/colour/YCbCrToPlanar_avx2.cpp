// YCbCrToPlanar_avx2.cpp - repacking by masking, packing and interleaving, 16 pairs a step.
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Converts 4:2:2 pictures between packed rows of Y, Cb, Y, Cr bytes and separate Y, Cb and Cr
// planes, 64 packed bytes a step. Each kernel does the whole steps of 16 pairs in all rows first,
// then hands the remaining columns to its SSE2 twin in one call. Loads and stores are the
// unaligned forms, so pointers and pitches need no alignment.
__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
__m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Packs the 16-bit lanes of a and b into bytes in memory order (packus works within lanes).
__m256i packInOrder(__m256i a, __m256i b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }

}  // namespace

void splitYCbCrPairs_avx2(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                          int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows) {
  const uint32_t whole = pairs / 16 * 16;
  const __m256i low = _mm256_set1_epi16(0x00FF), zero = _mm256_setzero_si256();
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = areaRow(packed, packedPitch, r);
    uint8_t* ry = areaRow(y, yPitch, r);
    uint8_t* rcb = areaRow(cb, chromaPitch, r);
    uint8_t* rcr = areaRow(cr, chromaPitch, r);
    for (uint32_t k = 0; k < whole; k += 16) {
      const __m256i p0 = load(in + 4 * k), p1 = load(in + 4 * k + 32);
      // Y sits in the low byte of each word; the mask keeps words within 0..255, so the saturating
      // pack alters no value.
      store(ry + 2 * k, packInOrder(_mm256_and_si256(p0, low), _mm256_and_si256(p1, low)));
      const __m256i chroma = packInOrder(_mm256_srli_epi16(p0, 8), _mm256_srli_epi16(p1, 8));
      // Each word of chroma holds Cb low and Cr high. Packing against zero gathers the 16 wanted
      // bytes in the low half, the only half stored.
      store16(rcb + k, _mm256_castsi256_si128(packInOrder(_mm256_and_si256(chroma, low), zero)));
      store16(rcr + k, _mm256_castsi256_si128(packInOrder(_mm256_srli_epi16(chroma, 8), zero)));
    }
  }
  // The tail starts at the same column in every row, so the pitches stay as they are. With 29
  // pairs, 16 are done above and the other 13 start at packed + 64, y + 32 and cb + 16.
  if (whole < pairs)
    splitYCbCrPairs_sse2(packed + 4 * whole, packedPitch, y + 2 * whole, cb + whole, cr + whole, yPitch, chromaPitch,
                         pairs - whole, rows);
}

void mergeYCbCrPairs_avx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                          uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows) {
  const uint32_t whole = pairs / 16 * 16;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* ry = areaRow(y, yPitch, r);
    const uint8_t* rcb = areaRow(cb, chromaPitch, r);
    const uint8_t* rcr = areaRow(cr, chromaPitch, r);
    uint8_t* out = areaRow(packed, packedPitch, r);
    for (uint32_t k = 0; k < whole; k += 16) {
      const __m256i luma = load(ry + 2 * k);
      const __m128i vcb = load16(rcb + k), vcr = load16(rcr + k);
      const __m256i chroma = _mm256_set_m128i(_mm_unpackhi_epi8(vcb, vcr), _mm_unpacklo_epi8(vcb, vcr));
      // Unpacking stays within lanes: lo gets pairs 0-3 and 8-11, hi gets 4-7 and 12-15. The
      // permutes join the two low lanes, then the two high ones, giving pairs 0-7 and 8-15.
      const __m256i lo = _mm256_unpacklo_epi8(luma, chroma), hi = _mm256_unpackhi_epi8(luma, chroma);
      store(out + 4 * k, _mm256_permute2x128_si256(lo, hi, 0x20));
      store(out + 4 * k + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
  }
  if (whole < pairs)
    mergeYCbCrPairs_sse2(y + 2 * whole, cb + whole, cr + whole, yPitch, chromaPitch, packed + 4 * whole, packedPitch,
                         pairs - whole, rows);
}
