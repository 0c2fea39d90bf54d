// StreamCopyRows_twins.h - the twins of the streaming row copy, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/StreamCopyRows.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using StreamCopyRowsFn = void (*)(const uint8_t*, int32_t, uint8_t*, int32_t, uint32_t, uint32_t);

void mmxStreamCopyRows_sse2(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t n,
                            uint32_t rows);

inline constexpr KernelTwin<StreamCopyRowsFn> kStreamCopyRowsTwins[] = {
    {"sse2", KernelIsa::kSse2, mmxStreamCopyRows_sse2}, {"scalar", KernelIsa::kScalar, mmxStreamCopyRows_scalar}};
