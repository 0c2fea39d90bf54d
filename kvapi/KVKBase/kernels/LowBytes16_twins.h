// LowBytes16_twins.h - the twins of the low-byte kernels, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/LowBytes16.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using LowBytesOf16Fn = void (*)(const uint16_t*, int32_t, uint8_t*, int32_t, uint32_t, uint32_t);
using InsertLowBytes16Fn = void (*)(const uint8_t*, int32_t, uint16_t*, int32_t, uint32_t, uint32_t);

// Declared here not just for the tables: the AVX2 versions call the SSE2 ones for their remaining
// columns.
void mmxLowBytesOf16_sse2(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                          uint32_t rows);
void mmxInsertLowBytes16_sse2(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows);
// The signatures must stay equal to the scalar ones, as the versions pass leftover columns along
// with the same argument list.
void mmxLowBytesOf16_avx2(const uint16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                          uint32_t rows);
void mmxInsertLowBytes16_avx2(const uint8_t* src, int32_t srcPitch, uint16_t* dst, int32_t dstPitch, uint32_t width,
                              uint32_t rows);

// Ordered from the widest registers down, with the scalar version as the last entry. Label,
// instruction set and function have to be kept in step by hand, since the compiler checks only the
// signature.
inline constexpr KernelTwin<LowBytesOf16Fn> kLowBytesOf16Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxLowBytesOf16_avx2},
    {"sse2", KernelIsa::kSse2, mmxLowBytesOf16_sse2},
    {"scalar", KernelIsa::kScalar, mmxLowBytesOf16_scalar}};
// Its pointer type has source and destination types swapped relative to extraction, so an
// extraction kernel cannot be listed here unnoticed.
inline constexpr KernelTwin<InsertLowBytes16Fn> kInsertLowBytes16Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxInsertLowBytes16_avx2},
    {"sse2", KernelIsa::kSse2, mmxInsertLowBytes16_sse2},
    {"scalar", KernelIsa::kScalar, mmxInsertLowBytes16_scalar}};
