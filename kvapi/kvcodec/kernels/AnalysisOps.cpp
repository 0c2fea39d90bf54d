// AnalysisOps.cpp - picks the analysis twin once per process.
#include "kvapi/kvcodec/kernels/AnalysisOps.h"

#include "kvapi/kvcodec/kernels/AnalysisOps_test_hooks.h"
#include "kvapi/kvcodec/kernels/AnalysisOps_twins.h"

namespace kvkernels {
namespace {
const AnalysisOps* g_testOps = nullptr;
}  // namespace

const AnalysisOps& ActiveAnalysisOps() {
  static const AnalysisOps* const ops = pickKernelTwin(kAnalysisOpsTwins);
  return g_testOps != nullptr ? *g_testOps : *ops;
}

void SetAnalysisOpsForTest(const AnalysisOps* ops) { g_testOps = ops; }

}  // namespace kvkernels
