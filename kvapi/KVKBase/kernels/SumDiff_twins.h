// SumDiff_twins.h - the twins of the sum-and-difference kernels, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/SumDiff.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using SumDiffFn = void (*)(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, uint32_t, uint32_t,
                           uint32_t, uint32_t);

// Also receives up to 31 leftover columns per row from mmxSumDiff8_avx2, with x0 advanced past the
// finished part.
void mmxSumDiff8_sse2(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                      int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
void mmxSumDiff16_sse2(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                       int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
// Columns count bytes, which is why the two-byte form can call it with doubled limits.
void mmxSumDiff8_avx2(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                      int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);
// Columns count two-byte pixels; its leftovers go to the 8-bit SSE2 twin, not to
// mmxSumDiff16_sse2.
void mmxSumDiff16_avx2(const uint8_t* a, const uint8_t* b, uint8_t* sum, uint8_t* diff, int32_t srcPitch,
                       int32_t dstPitch, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);

// Entries must clamp alike, so that the stored bytes do not depend on the twin picked.
inline constexpr KernelTwin<SumDiffFn> kSumDiff8Twins[] = {{"avx2", KernelIsa::kAvx2, mmxSumDiff8_avx2},
                                                           {"sse2", KernelIsa::kSse2, mmxSumDiff8_sse2},
                                                           {"scalar", KernelIsa::kScalar, mmxSumDiff8_scalar}};
// Shares its function type with the table above, so the compiler would accept an 8-bit twin here;
// such an entry would cover only half of each row's bytes and start at the wrong column when x0 is
// not 0.
inline constexpr KernelTwin<SumDiffFn> kSumDiff16Twins[] = {{"avx2", KernelIsa::kAvx2, mmxSumDiff16_avx2},
                                                            {"sse2", KernelIsa::kSse2, mmxSumDiff16_sse2},
                                                            {"scalar", KernelIsa::kScalar, mmxSumDiff16_scalar}};
