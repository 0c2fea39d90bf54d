// SynthesisOps_sse2.cpp - the SSE2 twin of the synthesis row primitives (8 lanes).
#include "kvapi/kvcodec/kernels/SynthesisOps_simd_internal.h"

namespace kvkernels {

const SynthesisOps kSynthesisOpsSse2 = MakeSimdOps<V128>();

}  // namespace kvkernels
