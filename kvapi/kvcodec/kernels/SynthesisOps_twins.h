// SynthesisOps_twins.h - the twins of the synthesis row primitives, best first, reference last.
//
// Every twin leaves the same bytes as the reference for every input (no tolerance).
//
// Thread safety: a constant table.
#pragma once

#include "kvapi/kvcodec/kernels/KernelIsa.h"
#include "kvapi/kvcodec/kernels/SynthesisOps.h"

namespace kvkernels {

struct SynthesisOpsTwin {
  const char* name;
  uint32_t isa;
  const SynthesisOps* fn;
};

inline constexpr SynthesisOpsTwin kSynthesisOpsTwins[] = {
    {"avx2", kIsaAvx2, &kSynthesisOpsAvx2},
    {"sse2", kIsaSse2, &kSynthesisOpsSse2},
    {"scalar", 0, &kSynthesisOpsScalar}};

}  // namespace kvkernels
