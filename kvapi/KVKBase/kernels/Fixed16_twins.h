// Fixed16_twins.h - the twins of the fixed-point conversions, best first, scalar last.
#pragma once

#include "kvapi/KVKBase/kernels/Fixed16.h"
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

using BytesToFixed16Fn = void (*)(const uint8_t*, int32_t, int16_t*, int32_t, uint32_t, uint32_t);
using Fixed16ToBytesFn = void (*)(const int16_t*, int32_t, uint8_t*, int32_t, uint32_t, uint32_t);
using DiffBytesToFixed16Fn = void (*)(const uint8_t*, int32_t, const uint8_t*, int32_t, int16_t*, int32_t, uint32_t,
                                      uint32_t);
using AddFixed16ToBytesFn = void (*)(const uint8_t*, int32_t, const int16_t*, int32_t, uint8_t*, int32_t, uint32_t,
                                     uint32_t);

// Declares the four kernels for one instruction set by pasting its name as a suffix. The
// signatures have to agree with the function pointer types above and with the definitions in the
// per-set sources; a different parameter list there would define an overload and leave the
// declared name unresolved at link time.
#define KV_FIXED16_TWINS(isa)                                                                                        \
  void mmxBytesToFixed16_##isa(const uint8_t* src, int32_t srcPitch, int16_t* dst, int32_t dstPitch, uint32_t width, \
                               uint32_t rows);                                                                       \
  void mmxFixed16ToBytes_##isa(const int16_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width, \
                               uint32_t rows);                                                                       \
  void mmxDiffBytesToFixed16_##isa(const uint8_t* a, int32_t aPitch, const uint8_t* b, int32_t bPitch, int16_t* dst, \
                                   int32_t dstPitch, uint32_t width, uint32_t rows);                                 \
  void mmxAddFixed16ToBytes_##isa(const uint8_t* b, int32_t bPitch, const int16_t* f, int32_t fPitch, uint8_t* dst,  \
                                  int32_t dstPitch, uint32_t width, uint32_t rows);
// The scalar versions are not generated here, yet the tables below name them too, so they need
// their own declarations from the included header. The declarations must come before the tables,
// which take the functions' addresses.
KV_FIXED16_TWINS(sse2)
KV_FIXED16_TWINS(avx2)
#undef KV_FIXED16_TWINS

inline constexpr KernelTwin<BytesToFixed16Fn> kBytesToFixed16Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxBytesToFixed16_avx2},
    {"sse2", KernelIsa::kSse2, mmxBytesToFixed16_sse2},
    {"scalar", KernelIsa::kScalar, mmxBytesToFixed16_scalar}};
// An entry ties a label and an instruction set to a function. The compiler checks the function's
// signature but not that the set matches, so an AVX2 function listed under kSse2 would still
// compile.
inline constexpr KernelTwin<Fixed16ToBytesFn> kFixed16ToBytesTwins[] = {
    {"avx2", KernelIsa::kAvx2, mmxFixed16ToBytes_avx2},
    {"sse2", KernelIsa::kSse2, mmxFixed16ToBytes_sse2},
    {"scalar", KernelIsa::kScalar, mmxFixed16ToBytes_scalar}};
// The order carries meaning: the best version stands first and the scalar one closes the list, so
// a new entry goes above those it outperforms.
inline constexpr KernelTwin<DiffBytesToFixed16Fn> kDiffBytesToFixed16Twins[] = {
    {"avx2", KernelIsa::kAvx2, mmxDiffBytesToFixed16_avx2},
    {"sse2", KernelIsa::kSse2, mmxDiffBytesToFixed16_sse2},
    {"scalar", KernelIsa::kScalar, mmxDiffBytesToFixed16_scalar}};
// The four pointer types differ in their parameters, so listing a kernel of another operation here
// is a compile error.
inline constexpr KernelTwin<AddFixed16ToBytesFn> kAddFixed16ToBytesTwins[] = {
    {"avx2", KernelIsa::kAvx2, mmxAddFixed16ToBytes_avx2},
    {"sse2", KernelIsa::kSse2, mmxAddFixed16ToBytes_sse2},
    {"scalar", KernelIsa::kScalar, mmxAddFixed16ToBytes_scalar}};
