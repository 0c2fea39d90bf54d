// KernelIsa.h - which SIMD twin of a kernel runs: the processor's extensions and KV_FORCE_ISA.
//
// A kernel family lists its twins best first and the portable reference last (KernelIsa::kScalar),
// and takes the first twin that the processor supports and that KV_FORCE_ISA allows. When that
// variable names an ISA ("scalar", "sse2"; "ssse3" and "sse41" count as "sse2"), twins above it
// are skipped; unset or any other value allows every twin the processor has. Both the image and
// the codec kernels choose through this one selector.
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

// True when the processor executes `isa`, whatever KV_FORCE_ISA says (twin tests check every twin
// the machine can run).
bool kernelIsaAvailable(KernelIsa isa);
// True when `isa` is available and KV_FORCE_ISA does not rule it out.
bool kernelIsaAllowed(KernelIsa isa);

// The `fn` of the first twin that kernelIsaAllowed permits; the last entry must be the reference.
// `Twin` is KernelTwin<Fn> or any struct with the same `isa` and `fn` members.
template <class Twin, size_t N>
auto pickKernelTwin(const Twin (&twins)[N]) {
  for (const Twin& twin : twins)
    if (kernelIsaAllowed(twin.isa)) return twin.fn;
  return twins[N - 1].fn;
}
