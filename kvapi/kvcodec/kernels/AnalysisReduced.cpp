// AnalysisReduced.cpp - the members of the reduced-scale first stage.
#include "kvapi/kvcodec/kernels/AnalysisReduced.h"

#include "kvapi/kvcodec/kernels/AnalysisFirstStage.h"

namespace kvkernels {
namespace {

// Nothing this stage writes is stored past the cache; build B only prefetches a YUY2 frame buffer.
void ColourStage(AnalysisLayout layout, bool buildB, int16_t* p1, uint32_t pitch1, int16_t* p3, uint32_t pitch3,
                 int16_t* p5, uint32_t pitch5, int16_t* p7, uint32_t pitch7, int16_t* p9, uint32_t pitch9, int16_t* p11,
                 uint32_t pitch11, KV_ANALYSIS_REDUCED_FRAME) {
  // Chroma has half the picture width, rounded up, and the split halves each component again:
  // width 9 gives luma bands of 5 and 4, c = 5, and chroma bands of 3 and 2.
  const uint32_t c = (width + 1) / 2;
  // Components go in the order Y, Cb, Cr, each with its low band before its high band. The two
  // widths of a component add up to its length, so an odd length gives its extra sample to the low
  // band.
  const OneLevelComponent components[3] = {{{p1, pitch1, (width + 1) / 2}, {p3, pitch3, width / 2}},
                                           {{p5, pitch5, (c + 1) / 2}, {p7, pitch7, c / 2}},
                                           {{p9, pitch9, (c + 1) / 2}, {p11, pitch11, c / 2}}};
  const bool prefetch = buildB && layout == AnalysisLayout::kYuy2;
  RunOneLevelStage({frameBuffer, frameBufferPitch, layout, x0, x1, y0, y1, prefetch}, width, rows, components, 3);
}

// Runs the same stage as ColourStage with a single component, so no chroma planes are needed.
void LumaStage(AnalysisLayout layout, bool buildB, int16_t* p1, uint32_t pitch1, int16_t* p3, uint32_t pitch3,
               KV_ANALYSIS_REDUCED_FRAME) {
  const OneLevelComponent luma{{p1, pitch1, (width + 1) / 2}, {p3, pitch3, width / 2}};
  const bool prefetch = buildB && layout == AnalysisLayout::kYuy2;
  RunOneLevelStage({frameBuffer, frameBufferPitch, layout, x0, x1, y0, y1, prefetch}, width, rows, &luma, 1);
}

}  // namespace

// These lists forward arguments by name, so they must match the parameter names declared by the
// header's signature macros.
#define KV_PLANE_ARGS p1, pitch1, p3, pitch3, p5, pitch5, p7, pitch7, p9, pitch9, p11, pitch11
#define KV_FRAME_ARGS width, rows, frameBuffer, frameBufferPitch, x0, x1, y0, y1
// Defines the A and B members of one number by token pasting; the pair differs only in the buildB
// flag.
#define KV_COLOUR(number, layout)                                                                                \
  KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisA##number) { ColourStage(layout, false, KV_PLANE_ARGS, KV_FRAME_ARGS); } \
  KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisB##number) { ColourStage(layout, true, KV_PLANE_ARGS, KV_FRAME_ARGS); }
#define KV_LUMA(number, layout)                                                                                       \
  KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisA##number) { LumaStage(layout, false, p1, pitch1, p3, pitch3, KV_FRAME_ARGS); } \
  KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisB##number) { LumaStage(layout, true, p1, pitch1, p3, pitch3, KV_FRAME_ARGS); }

// The numbers must keep the layouts listed in the header. The luma members do not follow the
// colour order: 21 is BGR, but 26 is YUY2 and 29 is BGR.
KV_COLOUR(21, AnalysisLayout::kBgr)
KV_COLOUR(22, AnalysisLayout::kBgr24)
KV_COLOUR(23, AnalysisLayout::kRgb)
KV_COLOUR(24, AnalysisLayout::kRgb24)
KV_COLOUR(25, AnalysisLayout::kYuy2)
KV_LUMA(26, AnalysisLayout::kYuy2)
KV_LUMA(27, AnalysisLayout::kRgb)
KV_LUMA(28, AnalysisLayout::kRgb24)
KV_LUMA(29, AnalysisLayout::kBgr)
KV_LUMA(30, AnalysisLayout::kBgr24)

}  // namespace kvkernels
