// CpuInfo.h - the processor's model name and SIMD feature flags, from CPUID leaves 0 and 1.
//
// The name comes from a fixed table of vendors, families and models ("Unknown" when no row
// applies); the feature flags are set for "GenuineIntel" processors only.
//
// Thread safety: the process-wide object is built once, on first use, and never changes; any
// thread may read it.
#pragma once

#include <cstdint>

class CpuInfo {
 public:
  // Bits of `features`.
  static constexpr uint32_t kMmxAndSse = 0x1;
  static constexpr uint32_t kSse = 0x2;
  static constexpr uint32_t kSse2 = 0x4;

  // Identifies the processor now (QueryCpuId).
  CpuInfo();

  // The process-wide object.
  static const CpuInfo& get();

  char name[32];
  uint32_t reserved = 0;
  uint32_t features = 0;
};
