// RgbToXyz_twins.h - the twins of the RGB to XYZ conversion, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/colour/RgbToXyz.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using RgbToXyzFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, uint32_t, uint32_t,
                            uint32_t, bool);

// This must give the same bytes as convertRgbToXyz_scalar, since either may serve a call and the
// scalar one finishes the rows here.
void convertRgbToXyz_sse2(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                          uint32_t width, uint32_t rows, uint32_t bytesPerPixel, bool redFirst);

// RgbToXyz.cpp hands this table to pickKernelTwin once and keeps the pointer it gets back.
inline constexpr KernelTwin<RgbToXyzFn> kRgbToXyzTwins[] = {{"sse2", KernelIsa::kSse2, convertRgbToXyz_sse2},
                                                            {"scalar", KernelIsa::kScalar, convertRgbToXyz_scalar}};
