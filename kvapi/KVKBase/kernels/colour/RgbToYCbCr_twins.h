// RgbToYCbCr_twins.h - the twins of the RGB to YCbCr conversion, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/colour/RgbToYCbCr.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using RgbToYCbCrFn = void (*)(const uint8_t*, int32_t, const YCbCrTarget&, uint32_t, uint32_t, RgbSourceLayout, bool);

void convertRgbToYCbCr_sse2(const uint8_t* src, int32_t srcPitch, const YCbCrTarget& dst, uint32_t pairs, uint32_t rows,
                            RgbSourceLayout layout, bool precise);

inline constexpr KernelTwin<RgbToYCbCrFn> kRgbToYCbCrTwins[] = {
    {"sse2", KernelIsa::kSse2, convertRgbToYCbCr_sse2}, {"scalar", KernelIsa::kScalar, convertRgbToYCbCr_scalar}};
