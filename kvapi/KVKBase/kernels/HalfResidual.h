// HalfResidual.h - half-scale residuals of a planar 4:2:2 block set (8x8 luma, two 4x8 chroma).
//
// computeHalfResidual422 writes, per sample, (t >> 1) - (p >> 1) + 128 from prediction p and
// target t; applyHalfResidual422 writes p + 2 (s - 128) clamped to 0..255 from prediction p and
// residual s. Luma rows lie stride bytes apart, chroma rows stride / 2 (rounded down); the first
// three pointers are the prediction's, the next three the second input's, then the input stride,
// the output's three blocks and its stride. Exactly the 64 + 2 x 32 output bytes are written.
//
// Thread safety: plain functions without state; any thread.
#pragma once

#include <cstdint>

void computeHalfResidual422(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr, const uint8_t* targetY,
                            const uint8_t* targetCb, const uint8_t* targetCr, uint32_t inStride, uint8_t* outY,
                            uint8_t* outCb, uint8_t* outCr, uint32_t outStride);

// The references.
void computeHalfResidual422_scalar(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                                   const uint8_t* targetY, const uint8_t* targetCb, const uint8_t* targetCr,
                                   uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr,
                                   uint32_t outStride);
void applyHalfResidual422_scalar(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                                 const uint8_t* residualY, const uint8_t* residualCb, const uint8_t* residualCr,
                                 uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr, uint32_t outStride);
void applyHalfResidual422(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr, const uint8_t* residualY,
                          const uint8_t* residualCb, const uint8_t* residualCr, uint32_t inStride, uint8_t* outY,
                          uint8_t* outCb, uint8_t* outCr, uint32_t outStride);
