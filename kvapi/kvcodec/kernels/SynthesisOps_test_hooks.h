// SynthesisOps_test_hooks.h - lets a test run the synthesis members on a chosen twin.
//
// Thread safety: call only while no synthesis member runs.
#pragma once

#include "kvapi/kvcodec/kernels/SynthesisOps.h"

namespace kvtest {

// Makes every synthesis member use `ops`; null returns to the processor's best twin.
void PinSynthesisOps(const kvkernels::SynthesisOps* ops);

}  // namespace kvtest
