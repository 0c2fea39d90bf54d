// CopyKernelIsa.h - choosing among the SIMD twins of the image kernels.
//
// A twin table lists a kernel's implementations best first and the scalar reference last. The
// chosen twin is the first that the processor supports and that KV_FORCE_ISA allows: when that
// variable names an ISA ("scalar", "sse2", "avx2"), twins above it are skipped.
//
// Thread safety: the checks read the processor and the environment only; any thread.
#pragma once

#include <cstddef>

enum class KernelIsa { kScalar, kSse2, kAvx2 };

template <typename Fn>
struct KernelTwin {
  const char* name;
  KernelIsa isa;
  Fn fn;
};

// True when the processor executes `isa`.
bool kernelIsaAvailable(KernelIsa isa);
// True when `isa` is available and KV_FORCE_ISA does not rule it out.
bool kernelIsaAllowed(KernelIsa isa);

template <typename Fn, size_t N>
Fn pickKernelTwin(const KernelTwin<Fn> (&twins)[N]) {
  for (const auto& twin : twins)
    if (kernelIsaAllowed(twin.isa)) return twin.fn;
  return twins[N - 1].fn;
}
