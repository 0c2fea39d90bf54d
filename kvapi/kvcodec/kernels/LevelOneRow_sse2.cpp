// LevelOneRow_sse2.cpp - the level-1 row in registers of 8 lanes, and the row's scratch size.
#include "kvapi/kvcodec/kernels/LevelOneRow.h"
#include "kvapi/kvcodec/kernels/LiftingLanes_simd_internal.h"

namespace kvkernels {

size_t LevelOneSse2ScratchSamples(int w) { return LiftLineScratch((w + 15) / 16 * 8); }

void LevelOneRowLanes8(const int16_t* low, int16_t* high, int w, int16_t* out, int16_t* scratch) {
  LevelOneRowLanes<V128>(low, high, w, out, scratch);
}

}  // namespace kvkernels
