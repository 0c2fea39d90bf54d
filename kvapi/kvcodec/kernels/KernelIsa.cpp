// KernelIsa.cpp - the processor's SIMD extensions, narrowed by KV_FORCE_ISA.
#include "kvapi/kvcodec/kernels/KernelIsa.h"

#include <cstdlib>
#include <cstring>

namespace kvkernels {
namespace {

uint32_t AllowedIsa() {
  uint32_t present = 0;
  if (__builtin_cpu_supports("sse2")) present |= kIsaSse2;
  if (__builtin_cpu_supports("avx2")) present |= kIsaAvx2;
  const char* forced = std::getenv("KV_FORCE_ISA");
  if (forced != nullptr && std::strcmp(forced, "scalar") == 0) return 0;
  // Masking with the detected set means the variable can only narrow the choice. Values other than
  // these two leave it unchanged.
  if (forced != nullptr && std::strcmp(forced, "sse2") == 0) return present & kIsaSse2;
  return present;
}

}  // namespace

bool IsaAvailable(uint32_t isa) {
  // Evaluated once, on the first call; later changes to the environment have no effect. Every
  // requested bit must be allowed, so a request of 0 succeeds.
  static const uint32_t allowed = AllowedIsa();
  return (isa & ~allowed) == 0;
}

}  // namespace kvkernels
