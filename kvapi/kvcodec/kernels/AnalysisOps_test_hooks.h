// AnalysisOps_test_hooks.h - seam for tests only: run the analysis members on a chosen twin.
//
// Thread safety: call only while no analysis kernel runs.
#pragma once

#include "kvapi/kvcodec/kernels/AnalysisOps.h"

namespace kvkernels {

// Makes ActiveAnalysisOps() return `ops`; nullptr restores the selector's choice.
void SetAnalysisOpsForTest(const AnalysisOps* ops);

}  // namespace kvkernels
