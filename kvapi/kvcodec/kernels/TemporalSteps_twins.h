// TemporalSteps_twins.h - the twins of the temporal steps, best first, reference last.
//
// Every twin leaves the same bytes as the reference (no tolerance).
//
// Thread safety: a constant table.
#pragma once

#include "kvapi/kvcodec/kernels/KernelIsa.h"
#include "kvapi/kvcodec/kernels/TemporalSteps_internal.h"

namespace kvkernels {

struct TemporalOpsTwin {
  const char* name;
  uint32_t isa;
  const TemporalOps* fn;
};

inline constexpr TemporalOpsTwin kTemporalOpsTwins[] = {{"sse2", kIsaSse2, &kTemporalOpsSse2},
                                                        {"scalar", 0, &kTemporalOpsScalar}};

}  // namespace kvkernels
