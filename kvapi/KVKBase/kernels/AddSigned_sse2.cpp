// AddSigned_sse2.cpp - signed-term additions with saturating SSE2 arithmetic.
#include <emmintrin.h>

#include "kvapi/KVKBase/kernels/AddSigned_twins.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Adds a signed term to each sample in 16-byte vectors with saturating instructions. Whole vectors
// of all rows are done first, and the columns left at the right go to the scalar twin in one call
// with the same pitches. The AVX2 twins also call these functions for their own remainders, so
// widths below one vector must work: the vector loop then does nothing and scalar does it all.
__m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

}  // namespace

void mmxAddTwiceSigned8_sse2(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                             int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  // Flipping the top bit turns offset-binary bytes into signed ones, as there is no single
  // saturating add of a signed to an unsigned byte.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const uint8_t* rb = areaRow(b, bPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i x = _mm_xor_si128(load(ra + i), bias);
      const __m128i t = _mm_xor_si128(load(rb + i), bias);
      // Once the first add saturates, the second has the same sign and stays at that limit, so the
      // result equals one clamp of a + 2 * (b - 128).
      store(out + i, _mm_xor_si128(_mm_adds_epi8(_mm_adds_epi8(x, t), t), bias));
    }
  }
  if (whole < width)
    mmxAddTwiceSigned8_scalar(a + whole, aPitch, b + whole, bPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxAddSigned16To8_sse2(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 16 * 16;
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* ra = areaRow(a, aPitch, y);
    const int16_t* rd = areaRow(d, dPitch, y);
    uint8_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 16) {
      const __m128i bytes = load(ra + i);
      const __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(bytes, zero), load(rd + i));
      // Interleaving with zero widens unsigned bytes to 16 bits. The add must saturate: 255 +
      // 32767 would wrap negative and pack to 0 instead of 255.
      const __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(bytes, zero), load(rd + i + 8));
      store(out + i, _mm_packus_epi16(lo, hi));
    }
  }
  if (whole < width)
    mmxAddSigned16To8_scalar(a + whole, aPitch, d + whole, dPitch, dst + whole, dstPitch, width - whole, rows);
}

void mmxAddSaturated16_sse2(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows) {
  const uint32_t whole = width / 8 * 8;
  for (uint32_t y = 0; y < rows; ++y) {
    const int16_t* ra = areaRow(a, aPitch, y);
    const int16_t* rb = areaRow(b, bPitch, y);
    int16_t* out = areaRow(dst, dstPitch, y);
    for (uint32_t i = 0; i < whole; i += 8) store(out + i, _mm_adds_epi16(load(ra + i), load(rb + i)));
  }
  // The offset counts samples while the pitch stays in bytes, so every row starts the same number
  // of columns further right.
  if (whole < width)
    mmxAddSaturated16_scalar(a + whole, aPitch, b + whole, bPitch, dst + whole, dstPitch, width - whole, rows);
}
