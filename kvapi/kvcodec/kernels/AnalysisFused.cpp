// AnalysisFused.cpp - the colour members of the full-resolution first stage.
#include "kvapi/kvcodec/kernels/AnalysisFused.h"

#include "kvapi/kvcodec/kernels/AnalysisFirstStage.h"

namespace kvkernels {
namespace {

// Adapts the twenty colour entry points to the shared two-level row loop. Macros stamp out each
// public function, which forwards its planes, factors and region to one helper; that helper
// derives the band widths, packs three component descriptions and a frame description, and runs
// the loop. The entry points differ only in pixel layout, quantiser factors and the store mode
// flag, so a change to the filtering belongs in the shared loop.
void FusedStage(AnalysisLayout layout, bool nonTemporal, KV_ANALYSIS_FUSED_PLANES, KV_ANALYSIS_FUSED_FRAME, uint32_t f1,
                uint32_t f2, uint32_t f3, KV_ANALYSIS_FUSED_REGION) {
  // Rounding up gives the low band the extra sample of an odd length. Width 17 gives 9, 5 and 3:
  // luma bands of 5, 4 and 8 samples, and chroma bands of 3, 2 and 4 for each of Cb and Cr.
  const uint32_t w1 = (width + 1) / 2, w2 = (w1 + 1) / 2, w3 = (w2 + 1) / 2;
  // Order matters: the row loop treats index 0 as full-width luma and the others as half-width
  // chroma, and each entry lists level-2 low, level-2 high, then level-1 high.
  const TwoLevelComponent components[3] = {{{p1, pitch1, w2}, {p3, pitch3, w1 - w2}, {p5, pitch5, width - w1}, f1},
                                           {{p7, pitch7, w3}, {p9, pitch9, w2 - w3}, {p11, pitch11, w1 - w2}, f2},
                                           {{p13, pitch13, w3}, {p15, pitch15, w2 - w3}, {p17, pitch17, w1 - w2}, f3}};
  // Build B also prefetches the YUY2 frame buffer.
  const bool prefetch = nonTemporal && layout == AnalysisLayout::kYuy2;
  const StageFrame frame{frameBuffer, frameBufferPitch, layout, x0, x1, y0, y1, prefetch};
  RunTwoLevelStage(frame, width, height, components, 3, nonTemporal);
}

}  // namespace

// Must keep the order of KV_ANALYSIS_FUSED_PLANES. Pointers and pitches alternate with identical
// types, so two swapped planes would still compile.
#define KV_PLANE_ARGS \
  p1, pitch1, p3, pitch3, p5, pitch5, p7, pitch7, p9, pitch9, p11, pitch11, p13, pitch13, p15, pitch15, p17, pitch17
#define KV_FRAME_ARGS width, height, frameBuffer, frameBufferPitch
// Only the low 16 bits of each factor are used, so 0x12345 acts as 0x2345. The number is only
// pasted into the name, so 09 is never read as an octal literal.
#define KV_QUANTISING(number, layout)                                                                                 \
  KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisA##number) {                                                                \
    FusedStage(layout, false, KV_PLANE_ARGS, KV_FRAME_ARGS, factor1 & 0xFFFF, factor2 & 0xFFFF, factor3 & 0xFFFF, x0, \
               x1, y0, y1);                                                                                           \
  }                                                                                                                   \
  KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisB##number) {                                                                \
    FusedStage(layout, true, KV_PLANE_ARGS, KV_FRAME_ARGS, factor1 & 0xFFFF, factor2 & 0xFFFF, factor3 & 0xFFFF, x0,  \
               x1, y0, y1);                                                                                           \
  }
// These signatures have no factor parameters; kNoQuantiser fills all three places instead.
#define KV_PLAIN(number, layout)                                                                                       \
  KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisA##number) {                                                                      \
    FusedStage(layout, false, KV_PLANE_ARGS, KV_FRAME_ARGS, kNoQuantiser, kNoQuantiser, kNoQuantiser, x0, x1, y0, y1); \
  }                                                                                                                    \
  KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisB##number) {                                                                      \
    FusedStage(layout, true, KV_PLANE_ARGS, KV_FRAME_ARGS, kNoQuantiser, kNoQuantiser, kNoQuantiser, x0, x1, y0, y1);  \
  }

// Every line defines an A and a B function. Number and layout must agree with the table in the
// header, since nothing checks the pairing at compile time.
KV_QUANTISING(01, AnalysisLayout::kBgr)
KV_PLAIN(02, AnalysisLayout::kBgr)
KV_QUANTISING(03, AnalysisLayout::kBgr24)
KV_PLAIN(04, AnalysisLayout::kBgr24)
KV_QUANTISING(05, AnalysisLayout::kRgb)
KV_PLAIN(06, AnalysisLayout::kRgb)
KV_QUANTISING(07, AnalysisLayout::kRgb24)
KV_PLAIN(08, AnalysisLayout::kRgb24)
KV_QUANTISING(09, AnalysisLayout::kYuy2)
KV_PLAIN(10, AnalysisLayout::kYuy2)

}  // namespace kvkernels
