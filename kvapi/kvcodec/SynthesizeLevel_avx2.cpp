// SynthesizeLevel_avx2.cpp - the level lifting in registers of 16 lanes.
#include "kvapi/kvcodec/LiftLevelTwins.h"
#include "kvapi/kvcodec/kernels/LiftingLanes_simd_internal.h"

void liftLevelLanes16(const LiftBands& b, int32_t width, int32_t height, int32_t lanes, RowSink sink) {
  kvkernels::LiftLevel<kvkernels::V256>(b, width, height, lanes,
                                        [&](int32_t y, const int16_t* row) { sink.put(sink.context, y, row); });
}
