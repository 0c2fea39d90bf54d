// AddSigned_twins.h - the twins of the signed-term additions, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/AddSigned.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using AddTwiceSigned8Fn = void (*)(const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t*, int32_t, uint32_t,
                                   uint32_t);
using AddSigned16To8Fn = void (*)(const uint8_t*, int32_t, const int16_t*, int32_t, uint8_t*, int32_t, uint32_t,
                                  uint32_t);
using AddSaturated16Fn = void (*)(const int16_t*, int32_t, const int16_t*, int32_t, int16_t*, int32_t, uint32_t,
                                  uint32_t);

// The SSE2 forms work on 16 bytes at a time and finish narrower remainders with the scalar
// references.
void mmxAddTwiceSigned8_sse2(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                             int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSigned16To8_sse2(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSaturated16_sse2(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows);
// The AVX2 forms work on 32 bytes at a time and call the SSE2 forms for remainders, so changing an
// SSE2 form also changes the right edge of AVX2 results.
void mmxAddTwiceSigned8_avx2(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, uint8_t* dst,
                             int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSigned16To8_avx2(const uint8_t* a, int32_t aPitch, const int16_t* d, int32_t dPitch, uint8_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows);
void mmxAddSaturated16_avx2(const int16_t* a, int32_t aPitch, const int16_t* b, int32_t bPitch, int16_t* dst,
                            int32_t dstPitch, uint32_t width, uint32_t rows);

// Order matters to a selector that takes the first allowed entry, as pickKernelTwin in
// CopyKernelIsa.h does: a slower twin placed higher would hide the faster ones below it.
inline constexpr KernelTwin<AddTwiceSigned8Fn> kAddTwiceSigned8Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxAddTwiceSigned8_avx2},
    {"sse2", KernelIsa::kSse2, mmxAddTwiceSigned8_sse2},
    {"scalar", KernelIsa::kScalar, mmxAddTwiceSigned8_scalar}};
// The entries must give identical samples, since which one runs depends on the processor.
inline constexpr KernelTwin<AddSigned16To8Fn> kAddSigned16To8Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxAddSigned16To8_avx2},
    {"sse2", KernelIsa::kSse2, mmxAddSigned16To8_sse2},
    {"scalar", KernelIsa::kScalar, mmxAddSigned16To8_scalar}};
// Scalar stays last because pickKernelTwin falls back to the final entry when none is allowed.
inline constexpr KernelTwin<AddSaturated16Fn> kAddSaturated16Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxAddSaturated16_avx2},
    {"sse2", KernelIsa::kSse2, mmxAddSaturated16_sse2},
    {"scalar", KernelIsa::kScalar, mmxAddSaturated16_scalar}};
