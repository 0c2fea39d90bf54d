// HalfResidual_sse2.cpp - half-scale residuals, one 8-byte or 4-byte step per block row.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "kvapi/KVKBase/kernels/HalfResidual_twins.h"

namespace {

// Computes the half-scale residuals a block row at a time, with 8 bytes for luma and 4 for chroma
// in the low part of a register. eachBlock loads a row from both inputs, applies the lambda to
// whole registers and stores just the row's bytes; the unused upper lanes are computed too but
// never written.
__m128i loadRow(const uint8_t* p, size_t bytes) {
  if (bytes == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  int32_t v;
  // memcpy reads exactly four bytes at any alignment, so a chroma row is not read past its end.
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

// Writes 8 or 4 bytes and no more, which keeps neighbouring pixels in the destination intact.
void storeRow(uint8_t* p, __m128i v, size_t bytes) {
  if (bytes == 8) return _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(p, &word, 4);
}

// Halves every byte: a logical shift of the lanes, then the bit shifted in from the next byte off.
__m128i halve(__m128i v) { return _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi8(0x7F)); }

template <typename Op>
void eachBlock(const uint8_t* const p[3], const uint8_t* const s[3], uint32_t inStride, uint8_t* const out[3],
               uint32_t outStride, Op op) {
  for (int plane = 0; plane < 3; ++plane) {
    const size_t bytes = plane == 0 ? 8 : 4;
    // Chroma rows lie half a luma stride apart, rounded down, matching the scalar walk.
    const size_t in = plane == 0 ? inStride : inStride / 2, o = plane == 0 ? outStride : outStride / 2;
    for (size_t r = 0; r < 8; ++r)
      storeRow(out[plane] + r * o, op(loadRow(p[plane] + r * in, bytes), loadRow(s[plane] + r * in, bytes)), bytes);
  }
}

}  // namespace

void computeHalfResidual422_sse2(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                                 const uint8_t* targetY, const uint8_t* targetCb, const uint8_t* targetCr,
                                 uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr, uint32_t outStride) {
  const uint8_t* p[3] = {predY, predCb, predCr};
  const uint8_t* t[3] = {targetY, targetCb, targetCr};
  uint8_t* out[3] = {outY, outCb, outCr};
  eachBlock(p, t, inStride, out, outStride, [](__m128i pv, __m128i tv) {
    // Both halves are at most 127, so adding 0x80 with byte wraparound gives the exact result:
    // target 0 and prediction 255 give 0 - 127 + 128 = 1.
    return _mm_add_epi8(_mm_sub_epi8(halve(tv), halve(pv)), _mm_set1_epi8(static_cast<char>(0x80)));
  });
}

void applyHalfResidual422_sse2(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                               const uint8_t* residualY, const uint8_t* residualCb, const uint8_t* residualCr,
                               uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr, uint32_t outStride) {
  const uint8_t* p[3] = {predY, predCb, predCr};
  const uint8_t* s[3] = {residualY, residualCb, residualCr};
  uint8_t* out[3] = {outY, outCb, outCr};
  eachBlock(p, s, inStride, out, outStride, [](__m128i pv, __m128i sv) {
    // Flipping the top bit maps 0..255 onto -128..127, so the signed saturating add can do the
    // clamping and d is the residual minus 128.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80)), d = _mm_xor_si128(sv, flip);
    // d is added twice because 2d may not fit in a signed byte. Prediction 200 and residual 160
    // give 72 + 32 = 104, then 136 saturates to 127, which flips back to 255.
    return _mm_xor_si128(_mm_adds_epi8(_mm_adds_epi8(_mm_xor_si128(pv, flip), d), d), flip);
  });
}
