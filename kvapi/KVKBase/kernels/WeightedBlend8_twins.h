// WeightedBlend8_twins.h - the twins of the weighted blend, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/WeightedBlend8.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using WeightedBlend8Fn = void (*)(uint8_t*, int32_t, int32_t, const uint8_t*, int32_t, int32_t, uint32_t, uint32_t);

// The AVX2 twin calls the SSE2 one for leftover columns, and that one calls the scalar, so all
// three must agree byte for byte or a seam shows inside a row.
void mmxWeightedBlend8_sse2(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch,
                            int32_t bWeight, uint32_t width, uint32_t rows);
void mmxWeightedBlend8_avx2(uint8_t* a, int32_t aPitch, int32_t aWeight, const uint8_t* b, int32_t bPitch,
                            int32_t bWeight, uint32_t width, uint32_t rows);

// Every entry must match WeightedBlend8Fn exactly, because the selector calls through that type.
inline constexpr KernelTwin<WeightedBlend8Fn> kWeightedBlend8Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxWeightedBlend8_avx2},
    {"sse2", KernelIsa::kSse2, mmxWeightedBlend8_sse2},
    {"scalar", KernelIsa::kScalar, mmxWeightedBlend8_scalar}};
