// TemporalAverage_twins.h - the twins of the temporal averages, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/TemporalAverage.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using TemporalAverage8Fn = void (*)(const AgeWeights&, const uint8_t*, uint8_t*, const uint8_t*, uint8_t*, int32_t,
                                    int32_t, int32_t, int32_t, uint32_t, uint32_t);
using TemporalAverage16Fn = void (*)(const AgeWeights&, int16_t*, int32_t, int16_t*, int32_t, const uint8_t*, int32_t,
                                     uint8_t*, int32_t, uint32_t, uint32_t, int32_t);

// Declares the vector implementations and lists the candidates for each of the three kernel forms
// in a table, from which the dispatching entry points pick a function pointer. Entries of one
// table must give identical results, since a call may run any of them and the wider twins pass
// leftover columns to narrower ones.
void temporalAverage8_sse2(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                           uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                           int32_t agePitch, uint32_t width, uint32_t rows);
// Width counts pixels, while both image pitches are already in bytes here.
void temporalAverageLuma_sse2(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                              uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                              int32_t agePitch, uint32_t width, uint32_t rows);
void temporalAverage16_sse2(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                            int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                            int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold);

// Calls the SSE2 twin directly for leftover columns, so it needs both instruction sets at run
// time.
void temporalAverage8_avx2(const AgeWeights& weights, const uint8_t* image, uint8_t* average, const uint8_t* trigger,
                           uint8_t* age, int32_t imagePitch, int32_t averagePitch, int32_t triggerPitch,
                           int32_t agePitch, uint32_t width, uint32_t rows);
// Writes its result to the image as well as the average, which is why image is not const here.
void temporalAverage16_avx2(const AgeWeights& weights, int16_t* image, int32_t imagePitch, int16_t* average,
                            int32_t averagePitch, const uint8_t* trigger, int32_t triggerPitch, uint8_t* age,
                            int32_t agePitch, uint32_t width, uint32_t rows, int32_t threshold);

// The tables are inline because several source files include this header and share one definition.
// Each entry ties a function to the instruction set it is compiled for; a wrong tag could lead to
// an illegal instruction.
inline constexpr KernelTwin<TemporalAverage8Fn> kTemporalAverage8Twins[] = {
    {"avx2", KernelIsa::kAvx2, temporalAverage8_avx2},
    {"sse2", KernelIsa::kSse2, temporalAverage8_sse2},
    {"scalar", KernelIsa::kScalar, temporalAverage8_scalar}};
// There is no AVX2 entry, so SSE2 is the widest choice for luma. The element type equals that of
// the byte table, so the compiler cannot catch an entry placed in the wrong one.
inline constexpr KernelTwin<TemporalAverage8Fn> kTemporalAverageLumaTwins[] = {
    {"sse2", KernelIsa::kSse2, temporalAverageLuma_sse2}, {"scalar", KernelIsa::kScalar, temporalAverageLuma_scalar}};
inline constexpr KernelTwin<TemporalAverage16Fn> kTemporalAverage16Twins[] = {
    {"avx2", KernelIsa::kAvx2, temporalAverage16_avx2},
    {"sse2", KernelIsa::kSse2, temporalAverage16_sse2},
    {"scalar", KernelIsa::kScalar, temporalAverage16_scalar}};
