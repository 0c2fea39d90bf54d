// cpuSimdLevel.cpp - processor classification from CPUID leaf 1.
#include "kvapi/kvcodec/cpuSimdLevel.h"

#include "kvapi/kvcodec/ReadCpuId.h"

namespace {
constexpr uint32_t kFeatureFxsr = 1u << 24;
}  // namespace

int classifySimdLevel(uint32_t signature, uint32_t features, bool sseStateSaved) {
  const uint32_t family = (signature >> 8) & 0xF;
  if (family == 15 && (features & kCpuFeatureSse2)) return sseStateSaved ? 2 : 1;
  if (family == 6 && (features & kFeatureFxsr) && (features & kCpuFeatureSse) && sseStateSaved) return 1;
  return 0;
}

int cpuSimdLevel() {
  static const int level = [] {
    char vendor[13];
    uint32_t signature = 0, features = 0;
    readCpuId(vendor, &signature, &features);
    // A 64-bit system always saves the SSE registers on a context switch.
    return classifySimdLevel(signature, features, true);
  }();
  return level;
}
