// LevelOneRow_avx2.cpp - the level-1 row in registers of 16 lanes.
#include "kvapi/kvcodec/kernels/LevelOneRow.h"
#include "kvapi/kvcodec/kernels/LiftingLanes_simd_internal.h"

namespace kvkernels {

void LevelOneRowLanes16(const LevelOneRowJob* rows, int count, int w, int16_t* scratch) {
  LevelOneRowLanes<V256>(rows, count, w, scratch);
}

void LevelOneRow8Lanes16(const LevelOneRowJob8* rows, int count, int w, int16_t* scratch) {
  LevelOneRowLanes<V256>(rows, count, w, scratch);
}

}  // namespace kvkernels
