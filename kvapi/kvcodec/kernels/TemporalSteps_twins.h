// TemporalSteps_twins.h - the twins of the temporal steps, best first, reference last.
//
// Every twin leaves the same bytes as the reference (no tolerance).
//
// Thread safety: a constant table.
#pragma once

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/kernels/TemporalSteps_internal.h"

namespace kvkernels {

using TemporalOpsTwin = KernelTwin<const TemporalOps*>;

inline constexpr TemporalOpsTwin kTemporalOpsTwins[] = {{"sse2", KernelIsa::kSse2, &kTemporalOpsSse2},
                                                        {"scalar", KernelIsa::kScalar, &kTemporalOpsScalar}};

}  // namespace kvkernels
