// Rgb16YCbCr_twins.h - the twins of the 16-bit RGB conversions, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using Rgb16ToYCbCrFn = void (*)(const uint16_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, uint32_t,
                                uint32_t, Rgb16Layout);
using YCbCrToRgb16Fn = void (*)(uint16_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                                uint32_t, uint32_t, Rgb16Layout);

// The parameter list has to match Rgb16ToYCbCrFn exactly, because the table below stores this
// function through that pointer type.
void convertRgb16ToYCbCr_sse2(const uint16_t* src, int32_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout);
// The destination leads here and the planes are const, the reverse of the forward direction, so
// the two directions need separate pointer types and separate tables.
void convertYCbCrToRgb16_sse2(uint16_t* dst, int32_t dstPitch, const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                              int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows, Rgb16Layout layout);

// Both entries share one signature, so a changed parameter has to reach the alias, the SSE2 twin
// and the scalar reference together.
inline constexpr KernelTwin<Rgb16ToYCbCrFn> kRgb16ToYCbCrTwins[] = {
    {"sse2", KernelIsa::kSse2, convertRgb16ToYCbCr_sse2}, {"scalar", KernelIsa::kScalar, convertRgb16ToYCbCr_scalar}};
// Entry order carries the preference, so a faster twin belongs ahead of the sse2 entry.
inline constexpr KernelTwin<YCbCrToRgb16Fn> kYCbCrToRgb16Twins[] = {
    {"sse2", KernelIsa::kSse2, convertYCbCrToRgb16_sse2}, {"scalar", KernelIsa::kScalar, convertYCbCrToRgb16_scalar}};
