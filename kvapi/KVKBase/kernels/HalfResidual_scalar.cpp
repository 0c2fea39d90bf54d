// HalfResidual_scalar.cpp - reference half-scale residuals, sample by sample over the three blocks.
#include <algorithm>
#include <cstddef>

#include "kvapi/KVKBase/kernels/HalfResidual.h"

namespace {

// Runs a per-sample operation over one luma and two chroma blocks, and builds both residual
// directions on that walk. The public functions gather their pointers into arrays ordered Y, Cb,
// Cr, and eachBlock derives the block size and row distance from the plane index before calling
// the lambda with prediction first and second input second.
template <typename Op>
void eachBlock(const uint8_t* const p[3], const uint8_t* const s[3], uint32_t inStride, uint8_t* const out[3],
               uint32_t outStride, Op op) {
  for (int plane = 0; plane < 3; ++plane) {
    // 4:2:2 halves chroma horizontally only, so the columns drop to 4 while all planes keep 8
    // rows.
    const uint32_t columns = plane == 0 ? 8 : 4;
    // An odd stride rounds down for chroma: 17 gives 8.
    const size_t in = plane == 0 ? inStride : inStride / 2, o = plane == 0 ? outStride : outStride / 2;
    for (size_t r = 0; r < 8; ++r)
      for (uint32_t c = 0; c < columns; ++c) out[plane][r * o + c] = op(p[plane][r * in + c], s[plane][r * in + c]);
  }
}

}  // namespace

void computeHalfResidual422_scalar(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                                   const uint8_t* targetY, const uint8_t* targetCb, const uint8_t* targetCr,
                                   uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr,
                                   uint32_t outStride) {
  const uint8_t* p[3] = {predY, predCb, predCr};
  const uint8_t* t[3] = {targetY, targetCb, targetCr};
  uint8_t* out[3] = {outY, outCb, outCr};
  // Halving first keeps the difference within -127 to 127, so the result lies in 1 to 255 and the
  // cast loses nothing. Prediction 101 and target 104 give 52 - 50 + 128 = 130.
  eachBlock(p, t, inStride, out, outStride,
            [](uint8_t pv, uint8_t tv) { return static_cast<uint8_t>((tv >> 1) - (pv >> 1) + 128); });
}

void applyHalfResidual422_scalar(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                                 const uint8_t* residualY, const uint8_t* residualCb, const uint8_t* residualCr,
                                 uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr, uint32_t outStride) {
  const uint8_t* p[3] = {predY, predCb, predCr};
  const uint8_t* s[3] = {residualY, residualCb, residualCr};
  uint8_t* out[3] = {outY, outCb, outCr};
  // Residual 128 leaves the prediction unchanged. Prediction 101 with residual 130 gives 105 for
  // an original 104: the halving drops the low bits, so a round trip can be off by one.
  eachBlock(p, s, inStride, out, outStride,
            [](uint8_t pv, uint8_t sv) { return static_cast<uint8_t>(std::clamp(pv + 2 * (sv - 128), 0, 255)); });
}
