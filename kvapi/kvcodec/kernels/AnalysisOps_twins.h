// AnalysisOps_twins.h - the twins of the analysis row primitives, best first, reference last.
//
// Every twin leaves the same bytes as the reference for every input (no tolerance).
//
// Thread safety: a constant table.
#pragma once

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"
#include "kvapi/kvcodec/kernels/AnalysisOps.h"

namespace kvkernels {

using AnalysisOpsTwin = KernelTwin<const AnalysisOps*>;

inline constexpr AnalysisOpsTwin kAnalysisOpsTwins[] = {{"avx2", KernelIsa::kAvx2, &kAnalysisOpsAvx2},
                                                        {"sse2", KernelIsa::kSse2, &kAnalysisOpsSse2},
                                                        {"scalar", KernelIsa::kScalar, &kAnalysisOpsScalar}};

}  // namespace kvkernels
