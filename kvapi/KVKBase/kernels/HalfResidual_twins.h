// HalfResidual_twins.h - the twins of the half-scale residual kernels, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/HalfResidual.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using HalfResidualFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                                const uint8_t*, uint32_t, uint8_t*, uint8_t*, uint8_t*, uint32_t);

// Same parameter order as the scalar reference, which lets both sit in one table under a single
// function pointer type.
void computeHalfResidual422_sse2(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                                 const uint8_t* targetY, const uint8_t* targetCb, const uint8_t* targetCr,
                                 uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr, uint32_t outStride);
void applyHalfResidual422_sse2(const uint8_t* predY, const uint8_t* predCb, const uint8_t* predCr,
                               const uint8_t* residualY, const uint8_t* residualCb, const uint8_t* residualCr,
                               uint32_t inStride, uint8_t* outY, uint8_t* outCb, uint8_t* outCr, uint32_t outStride);

// Best version first, scalar last. Both operations share HalfResidualFn, so an apply function
// placed in this table by mistake would compile without complaint.
inline constexpr KernelTwin<HalfResidualFn> kComputeHalfResidualTwins[] = {
    {"sse2", KernelIsa::kSse2, computeHalfResidual422_sse2},
    {"scalar", KernelIsa::kScalar, computeHalfResidual422_scalar}};
// There are only two levels because a block row is at most 8 bytes, which a 128-bit register
// already holds in full.
inline constexpr KernelTwin<HalfResidualFn> kApplyHalfResidualTwins[] = {
    {"sse2", KernelIsa::kSse2, applyHalfResidual422_sse2}, {"scalar", KernelIsa::kScalar, applyHalfResidual422_scalar}};
