// LevelOneRow_sse2.cpp - the level-1 row in registers of 8 lanes, and the row's scratch size.
#include "kvapi/kvcodec/kernels/LevelOneRow.h"
#include "kvapi/kvcodec/kernels/LiftingLanes_simd_internal.h"

namespace kvkernels {

size_t LevelOneSse2ScratchSamples(int w) { return 2 * LineJobScratch((w + 15) / 16 * 8); }

void LevelOneRowLanes8(const LevelOneRowJob* rows, int count, int w, int16_t* scratch) {
  LevelOneRowLanes<V128>(rows, count, w, scratch);
}

void LevelOneRow8Lanes8(const LevelOneRowJob8* rows, int count, int w, int16_t* scratch) {
  LevelOneRowLanes<V128>(rows, count, w, scratch);
}

}  // namespace kvkernels
