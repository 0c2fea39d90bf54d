// LineAverage_twins.h - the twins of the weighted line blend, best first, reference last.
//
// Every twin writes the same bytes as the reference (no tolerance).
//
// Thread safety: a constant table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

namespace kvkernels {

// out[i] = min(255, floor((a[i] + b[i]) / 2) + floor(|a[i] - b[i]| / 4)) for i < n, n a multiple
// of 8; `nonTemporal` stores past the cache and `prefetch` (may be null) hints the bytes from there
// as read once soon. Neither changes a value.
using WeightedBlendFn = void (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, bool nonTemporal,
                                 const uint8_t* prefetch);

void WeightedBlend_scalar(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, bool nonTemporal,
                          const uint8_t* prefetch);
void WeightedBlend_sse2(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t n, bool nonTemporal,
                        const uint8_t* prefetch);

using WeightedBlendTwin = KernelTwin<WeightedBlendFn>;

inline constexpr WeightedBlendTwin kWeightedBlendTwins[] = {{"sse2", KernelIsa::kSse2, WeightedBlend_sse2},
                                                            {"scalar", KernelIsa::kScalar, WeightedBlend_scalar}};

}  // namespace kvkernels
