// AnalysisOps_twins.h - the twins of the analysis row primitives, best first, reference last.
//
// Every twin leaves the same bytes as the reference for every input (no tolerance).
//
// Thread safety: a constant table.
#pragma once

#include "kvapi/kvcodec/kernels/AnalysisOps.h"
#include "kvapi/kvcodec/kernels/KernelIsa.h"

namespace kvkernels {

struct AnalysisOpsTwin {
  const char* name;
  uint32_t isa;
  const AnalysisOps* fn;
};

inline constexpr AnalysisOpsTwin kAnalysisOpsTwins[] = {
    {"avx2", kIsaAvx2, &kAnalysisOpsAvx2},
    {"sse2", kIsaSse2, &kAnalysisOpsSse2},
    {"scalar", 0, &kAnalysisOpsScalar}};

}  // namespace kvkernels
