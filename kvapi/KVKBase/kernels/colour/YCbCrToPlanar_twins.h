// YCbCrToPlanar_twins.h - the twins of the YCbCr 4:2:2 repacking, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using SplitYCbCrFn = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, uint32_t,
                              uint32_t);
using MergeYCbCrFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t, uint8_t*, int32_t,
                              uint32_t, uint32_t);

// Handles any pair count: what is left after whole steps of 8 goes to the scalar twin, so the two
// must give identical bytes.
void splitYCbCrPairs_sse2(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                          int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows);
void mergeYCbCrPairs_sse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                          uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows);
// Leaves its last pairs to the SSE2 twin, so running this one needs both instruction sets.
void splitYCbCrPairs_avx2(const uint8_t* packed, int32_t packedPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                          int32_t yPitch, int32_t chromaPitch, uint32_t pairs, uint32_t rows);
void mergeYCbCrPairs_avx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t yPitch, int32_t chromaPitch,
                          uint8_t* packed, int32_t packedPitch, uint32_t pairs, uint32_t rows);

// Every entry must match SplitYCbCrFn exactly; a change to the parameters has to reach the alias
// and all three twins together. The order matters, as the table lists the preferred twin first.
inline constexpr KernelTwin<SplitYCbCrFn> kSplitYCbCrTwins[] = {{"avx2", KernelIsa::kAvx2, splitYCbCrPairs_avx2},
                                                                {"sse2", KernelIsa::kSse2, splitYCbCrPairs_sse2},
                                                                {"scalar", KernelIsa::kScalar, splitYCbCrPairs_scalar}};
// Merge takes the planes before the packed picture, the reverse of split, hence its own function
// type and table. Keep the instruction set tag in step with the function beside it.
inline constexpr KernelTwin<MergeYCbCrFn> kMergeYCbCrTwins[] = {{"avx2", KernelIsa::kAvx2, mergeYCbCrPairs_avx2},
                                                                {"sse2", KernelIsa::kSse2, mergeYCbCrPairs_sse2},
                                                                {"scalar", KernelIsa::kScalar, mergeYCbCrPairs_scalar}};
