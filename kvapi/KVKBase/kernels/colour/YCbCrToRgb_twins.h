// YCbCrToRgb_twins.h - the twins of the YCbCr to RGB conversion, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using YCbCrToRgbFn = void (*)(const YCbCrSource&, uint8_t*, int32_t, uint32_t, uint32_t, RgbLayout);

void convertYCbCrToRgb_sse2(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                            RgbLayout layout);
void convertYCbCrToRgb_avx2(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                            RgbLayout layout);

// Order matters: pickKernelTwin returns the first entry whose ISA is allowed, so the widest twin
// stands first. With KV_FORCE_ISA=sse2 the avx2 entry is skipped and the sse2 one is taken. The
// scalar entry must stay last, being the fallback too.
inline constexpr KernelTwin<YCbCrToRgbFn> kYCbCrToRgbTwins[] = {
    {"avx2", KernelIsa::kAvx2, convertYCbCrToRgb_avx2},
    {"sse2", KernelIsa::kSse2, convertYCbCrToRgb_sse2},
    {"scalar", KernelIsa::kScalar, convertYCbCrToRgb_scalar}};
