// AddSigned_avx2.cpp - signed-term additions with saturating AVX2 arithmetic.
#include <immintrin.h>

#include "kvapi/KVKBase/kernels/AddSigned_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Adds a signed term to each sample in 32-byte vectors and saturates the sums as the scalar
// references do. Each function handles the whole vectors of all rows first, then passes the
// remaining right-hand columns to its SSE2 twin, which may pass a still narrower rest to the
// scalar one. Loads and stores are unaligned, so pointers and pitches need no 32-byte alignment.
__m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
void store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

}  // namespace

void mmxAddTwiceSigned8_avx2(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                             int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 32 * 32;
  // XOR with 0x80 maps 0..255 to -128..127, so signed saturation at -128 and 127 becomes clamping
  // at 0 and 255 once it is undone.
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 32) {
      const __m256i x = _mm256_xor_si256(load(ra + i), bias);
      const __m256i t = _mm256_xor_si256(load(rb + i), bias);
      // The term is added twice rather than doubled, since doubling could itself saturate: a = 0,
      // b = 228 gives -128 + 100 + 100 = 72, stored as 200.
      store(out + i, _mm256_xor_si256(_mm256_adds_epi8(_mm256_adds_epi8(x, t), t), bias));
    }
  }
  if (whole < width)
    mmxAddTwiceSigned8_sse2(a + whole, aPitch, b + whole, bPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxAddSigned16To8_avx2(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 32 * 32;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const int16_t* rd = areaRow(d, dPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 32) {
      const __m256i lo = _mm256_adds_epi16(
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + i))), load(rd + i));
      const __m256i hi = _mm256_adds_epi16(
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + i + 16))), load(rd + i + 16));
      // The pack works per 128-bit lane and leaves samples 0-7, 16-23, 8-15, 24-31; 0xD8 swaps the
      // middle quarters back into order.
      store(out + i, _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
    }
  }
  // Width 60 leaves 28 columns here: SSE2 takes 16 and scalar 12.
  if (whole < width)
    mmxAddSigned16To8_sse2(a + whole, aPitch, d + whole, dPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxAddSaturated16_avx2(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  for (uint32_t y = 0; y < rows; ++y) {
    const int16_t* ra = areaRow(a, aPitch, y);
    const int16_t* rb = areaRow(b, bPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) store(out + i, _mm256_adds_epi16(load(ra + i), load(rb + i)));
  }
  if (whole < width)
    mmxAddSaturated16_sse2(a + whole, aPitch, b + whole, bPitch, dst + whole, dstPitch, width - whole, rows);
}
