// KernelIsa.cpp - processor and KV_FORCE_ISA checks for the kernel twins.
#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

#include <cstdlib>
#include <cstring>

namespace {

int rank(KernelIsa isa) { return static_cast<int>(isa); }

// The highest ISA rank that KV_FORCE_ISA permits; every rank when it is unset or unknown.
int forcedRank() {
  const char* forced = std::getenv("KV_FORCE_ISA");
  if (forced == nullptr) return rank(KernelIsa::kAvx2);
  if (std::strcmp(forced, "scalar") == 0) return rank(KernelIsa::kScalar);
  if (std::strcmp(forced, "sse2") == 0 || std::strcmp(forced, "ssse3") == 0 || std::strcmp(forced, "sse41") == 0)
    return rank(KernelIsa::kSse2);
  return rank(KernelIsa::kAvx2);
}

}  // namespace

bool kernelIsaAvailable(KernelIsa isa) {
  switch (isa) {
    case KernelIsa::kScalar: return true;
    case KernelIsa::kSse2: return __builtin_cpu_supports("sse2");
    case KernelIsa::kAvx2: return __builtin_cpu_supports("avx2");
  }
  return false;
}

bool kernelIsaAllowed(KernelIsa isa) { return kernelIsaAvailable(isa) && rank(isa) <= forcedRank(); }
