// RunningAverage_twins.h - the twins of the running average, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/RunningAverage.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using RunningAverageFn = void (*)(const uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, uint32_t, uint32_t);

// Called directly by the AVX2 twin for its last columns, not through the table, so it must stay
// linked even if its entry is removed.
void mmxRunningAverage_sse2(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch,
                            uint8_t* age, int32_t agePitch, uint32_t width, uint32_t rows);
void mmxRunningAverage_avx2(const uint8_t* image, int32_t imagePitch, uint8_t* average, int32_t averagePitch,
                            uint8_t* age, int32_t agePitch, uint32_t width, uint32_t rows);

// Every entry must match RunningAverageFn and give the same bytes as the scalar reference, since
// the caller cannot tell which one ran.
inline constexpr KernelTwin<RunningAverageFn> kRunningAverageTwins[] = {
    {"avx2", KernelIsa::kAvx2, mmxRunningAverage_avx2},
    {"sse2", KernelIsa::kSse2, mmxRunningAverage_sse2},
    {"scalar", KernelIsa::kScalar, mmxRunningAverage_scalar}};
