// SadBlock_twins.h - the twins of the block SAD forms, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/SadBlock.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using SadRowsFn = uint32_t (*)(const uint8_t*, const uint8_t*, int32_t, int32_t, uint32_t, uint32_t);
using SadRowsToValueFn = uint32_t (*)(const uint8_t*, int32_t, uint8_t, uint32_t, uint32_t);
using SadRows16Fn = uint32_t (*)(const int16_t*, const int16_t*, int32_t, int32_t, uint32_t, uint32_t);

// Takes any width, including 0; columns beyond a multiple of 8 are finished by sadRows_scalar.
uint32_t sadRows_sse2(const uint8_t* a, const uint8_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                      uint32_t height);
uint32_t sadRowsToValue_sse2(const uint8_t* a, int32_t stride, uint8_t value, uint32_t width, uint32_t height);
// Strides are in bytes, as in the byte form, while width counts 16-bit samples.
uint32_t sadRows16_sse2(const int16_t* a, const int16_t* b, int32_t strideA, int32_t strideB, uint32_t width,
                        uint32_t height);

// The scalar function is both the last entry and the finisher called by the SSE2 twin, so a change
// to its arithmetic affects both.
inline constexpr KernelTwin<SadRowsFn> kSadRowsTwins[] = {{"sse2", KernelIsa::kSse2, sadRows_sse2},
                                                          {"scalar", KernelIsa::kScalar, sadRows_scalar}};
inline constexpr KernelTwin<SadRowsToValueFn> kSadRowsToValueTwins[] = {
    {"sse2", KernelIsa::kSse2, sadRowsToValue_sse2}, {"scalar", KernelIsa::kScalar, sadRowsToValue_scalar}};
// Entries must clamp samples before differencing, or the result would depend on which twin was
// picked for values outside 0..255.
inline constexpr KernelTwin<SadRows16Fn> kSadRows16Twins[] = {{"sse2", KernelIsa::kSse2, sadRows16_sse2},
                                                              {"scalar", KernelIsa::kScalar, sadRows16_scalar}};
