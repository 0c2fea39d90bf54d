// TemporalSteps_scalar.cpp - the reference temporal steps: one sample at a time.
#include "kvapi/kvcodec/kernels/TemporalSteps_internal.h"

namespace kvkernels {

const TemporalOps kTemporalOpsScalar = temporal::MakeTemporalOps<ScalarLanes>();

}  // namespace kvkernels
