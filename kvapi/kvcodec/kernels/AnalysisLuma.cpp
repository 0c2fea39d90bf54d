// AnalysisLuma.cpp - the luma-only members of the full-resolution first stage.
#include "kvapi/kvcodec/kernels/AnalysisLuma.h"

#include "kvapi/kvcodec/kernels/AnalysisFirstStage.h"

namespace kvkernels {
namespace {

// Feeds the shared two-level row loop with a single luma component, so conversion gets no chroma
// targets and the chroma loops do not run. Macros generate the public A and B functions, which fix
// the layout, store mode and quantiser choice and pass everything else through unchanged.
void LumaStage(AnalysisLayout layout, bool nonTemporal, KV_ANALYSIS_LUMA_PLANES, uint32_t factorC,
               KV_ANALYSIS_LUMA_REGION) {
  const uint32_t n = (width + 1) / 2;
  // The three widths add up to the picture width: 1921 gives n = 961, then 481 for a, 480 for b
  // and 960 for c.
  const TwoLevelComponent luma{{a, pitchA, (n + 1) / 2}, {b, pitchB, n / 2}, {c, pitchC, width / 2}, factorC};
  // Build B also prefetches the YUY2 frame buffer.
  const bool prefetch = nonTemporal && layout == AnalysisLayout::kYuy2;
  const StageFrame frame{frameBuffer, frameBufferPitch, layout, x0, x1, y0, y1, prefetch};
  RunTwoLevelStage(frame, width, rows, &luma, 1, nonTemporal);
}

}  // namespace

// Covers the size and frame-buffer arguments as well as the planes, in the order of
// KV_ANALYSIS_LUMA_PLANES.
#define KV_PLANE_ARGS a, pitchA, b, pitchB, c, pitchC, width, rows, frameBuffer, frameBufferPitch
// The factor is cut to its low 16 bits before it reaches the stage.
#define KV_QUANTISING(number, layout)                                          \
  KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisA##number) {                          \
    LumaStage(layout, false, KV_PLANE_ARGS, factorC & 0xFFFF, x0, x1, y0, y1); \
  }                                                                            \
  KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisB##number) {                          \
    LumaStage(layout, true, KV_PLANE_ARGS, factorC & 0xFFFF, x0, x1, y0, y1);  \
  }
#define KV_PLAIN(number, layout)                                           \
  KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisA##number) {                           \
    LumaStage(layout, false, KV_PLANE_ARGS, kNoQuantiser, x0, x1, y0, y1); \
  }                                                                        \
  KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisB##number) { LumaStage(layout, true, KV_PLANE_ARGS, kNoQuantiser, x0, x1, y0, y1); }

// Numbering continues after the colour members, but the layouts come in a different order, so a
// number cannot be mapped by adding 10.
KV_QUANTISING(11, AnalysisLayout::kYuy2)
KV_PLAIN(12, AnalysisLayout::kYuy2)
KV_QUANTISING(13, AnalysisLayout::kRgb)
KV_PLAIN(14, AnalysisLayout::kRgb)
KV_QUANTISING(15, AnalysisLayout::kRgb24)
KV_PLAIN(16, AnalysisLayout::kRgb24)
KV_QUANTISING(17, AnalysisLayout::kBgr)
KV_PLAIN(18, AnalysisLayout::kBgr)
KV_QUANTISING(19, AnalysisLayout::kBgr24)
KV_PLAIN(20, AnalysisLayout::kBgr24)

}  // namespace kvkernels
