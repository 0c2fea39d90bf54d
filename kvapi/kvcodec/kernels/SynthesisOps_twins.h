// SynthesisOps_twins.h - the twins of the synthesis row primitives, best first, reference last.
//
// Every twin leaves the same bytes as the reference for every input (no tolerance).
//
// Thread safety: a constant table.
#pragma once

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/kernels/SynthesisOps.h"

namespace kvkernels {

using SynthesisOpsTwin = KernelTwin<const SynthesisOps*>;

inline constexpr SynthesisOpsTwin kSynthesisOpsTwins[] = {{"avx2", KernelIsa::kAvx2, &kSynthesisOpsAvx2},
                                                          {"sse2", KernelIsa::kSse2, &kSynthesisOpsSse2},
                                                          {"scalar", KernelIsa::kScalar, &kSynthesisOpsScalar}};

}  // namespace kvkernels
