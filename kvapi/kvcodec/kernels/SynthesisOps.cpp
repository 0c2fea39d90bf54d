// SynthesisOps.cpp - picks the synthesis twin once per process; tests may pin another.
#include "kvapi/kvcodec/kernels/SynthesisOps.h"

#include <atomic>

#include "kvapi/kvcodec/kernels/SynthesisOps_test_hooks.h"
#include "kvapi/kvcodec/kernels/SynthesisOps_twins.h"

namespace kvkernels {
namespace {

std::atomic<const SynthesisOps*> g_pinned{nullptr};

}  // namespace

const SynthesisOps& ActiveSynthesisOps() {
  if (const SynthesisOps* pinned = g_pinned.load(std::memory_order_relaxed)) return *pinned;
  static const SynthesisOps* const ops = pickKernelTwin(kSynthesisOpsTwins);
  return *ops;
}

}  // namespace kvkernels

namespace kvtest {

void PinSynthesisOps(const kvkernels::SynthesisOps* ops) { kvkernels::g_pinned.store(ops, std::memory_order_relaxed); }

}  // namespace kvtest
