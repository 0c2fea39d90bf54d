// KernelIsa.h - which SIMD twin of a kernel runs: the processor's extensions and KV_FORCE_ISA.
//
// A kernel family lists its twins best first, the portable reference last (isa 0), and takes the
// first twin whose extensions the processor has and the setting allows. KV_FORCE_ISA=scalar keeps
// every family on its reference; =sse2 allows SSE2 twins only; unset or any other value allows all.
//
// Thread safety: IsaAvailable reads a process-wide answer computed once, on first use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvkernels {

inline constexpr uint32_t kIsaSse2 = 0x1;
inline constexpr uint32_t kIsaAvx2 = 0x2;

// True when every extension in `isa` is present and allowed; always true for 0.
bool IsaAvailable(uint32_t isa);

// The function of the first twin that IsaAvailable allows; the last entry must have isa 0.
template <class Twin, size_t N>
auto PickTwin(const Twin (&twins)[N]) {
  for (const Twin& twin : twins)
    if (IsaAvailable(twin.isa)) return twin.fn;
  return twins[N - 1].fn;
}

}  // namespace kvkernels
