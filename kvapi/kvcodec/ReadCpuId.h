// ReadCpuId.h - the processor's vendor text, signature and standard feature bits.
//
// The decoders derive their processor flags from the feature word: bit 15 CMOV, 23 MMX, 25 SSE,
// 26 SSE2 (bit 0 is the floating-point unit).
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCpuFeatureFpu = 1u << 0;
inline constexpr uint32_t kCpuFeatureCmov = 1u << 15;
inline constexpr uint32_t kCpuFeatureMmx = 1u << 23;
inline constexpr uint32_t kCpuFeatureSse = 1u << 25;
inline constexpr uint32_t kCpuFeatureSse2 = 1u << 26;

// Stores the 12-character vendor text and a terminating zero, the leaf-1 signature word and the
// leaf-1 feature word. Returns 0.
int readCpuId(char (&vendor)[13], uint32_t* signature, uint32_t* features);
