// SynthesizeLevel_avx2.cpp - the level lifting in registers of 16 lanes.
#include "kvapi/kvcodec/LiftLevel_twins.h"
#include "kvapi/kvcodec/kernels/LiftingLanes_simd_internal.h"

void liftLevelLanes16(const LiftBands& b, int32_t width, int32_t height, int32_t lanes, LiftTarget target) {
  kvkernels::LiftLevelTo<kvkernels::V256>(b, width, height, lanes, target);
}
