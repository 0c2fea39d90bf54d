// CopyRect_twins.h - the twins of the rectangle copies, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/CopyRect.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using CopyRectFn = void (*)(const uint8_t*, uint8_t*, int32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t);

// Both take pixel columns, not bytes, and write exactly the row width, like the scalar forms they
// stand in for.
void mmxCopyRect8_sse2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                       uint32_t y0, uint32_t y1);
void mmxCopyRect16_sse2(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, uint32_t x0, uint32_t x1,
                        uint32_t y0, uint32_t y1);

// SSE2 is the widest form here; it precedes scalar so that a first-match selector prefers it.
inline constexpr KernelTwin<CopyRectFn> kCopyRect8Twins[] = {{"sse2", KernelIsa::kSse2, mmxCopyRect8_sse2},
                                                             {"scalar", KernelIsa::kScalar, mmxCopyRect8_scalar}};
// Both tables share one function type, so the compiler would not notice an 8-bit entry placed in
// this 16-bit table.
inline constexpr KernelTwin<CopyRectFn> kCopyRect16Twins[] = {{"sse2", KernelIsa::kSse2, mmxCopyRect16_sse2},
                                                              {"scalar", KernelIsa::kScalar, mmxCopyRect16_scalar}};
