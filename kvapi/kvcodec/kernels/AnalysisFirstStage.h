// AnalysisFirstStage.h - the row loop shared by every first analysis stage: frame-buffer rows
// converted to Y (and Cb, Cr), then split by one or two horizontal analysis levels.
//
// Two-level components (full resolution): the input row is held split in the top margin of the
// level-1 high-band plane (even half from index 0 at 16 samples after the margin origin, odd half
// 16 samples after the even half's end), the level-1 low band split in the top margins of the two
// level-2 planes. One-level components (reduced scales): the input row is held split in the top
// margins of its low and its high plane. Component 0 is luma (n = width), 1 and 2 are Cb and Cr
// (n = ceil(width / 2), sample j from pixel 2j). Rows outside y0..y1 - 1 are 0 over each plane's
// width rounded up to 4; columns outside x0..x1 - 1 enter the filters as 0.
//
// Thread safety: reentrant; writes only the planes given (their margins included).
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/kernels/AnalysisOps.h"

namespace kvkernels {

struct StagePlane {
  int16_t* margin;  // margin origin
  uint32_t pitch;
  uint32_t width;
};

struct StageFrame {
  const uint8_t* pixels;  // first pixel of the region
  uint32_t pitch;         // in 4-byte units (2-byte for YUY2)
  AnalysisLayout layout;
  uint32_t x0, x1, y0, y1;
  bool prefetch;  // hint the frame buffer ahead of each conversion pass (no effect on values)
};

struct TwoLevelComponent {
  StagePlane low2, high2, high1;
  uint32_t factor;  // of high1, or kNoQuantiser
};

struct OneLevelComponent {
  StagePlane low, high;
};

// `count` is 1 (luma only) or 3. `nonTemporal` stores the level-1 high bands past the cache.
void RunTwoLevelStage(const StageFrame& frame, uint32_t width, uint32_t rows, const TwoLevelComponent* components,
                      int count, bool nonTemporal);
void RunOneLevelStage(const StageFrame& frame, uint32_t width, uint32_t rows, const OneLevelComponent* components,
                      int count);

}  // namespace kvkernels
