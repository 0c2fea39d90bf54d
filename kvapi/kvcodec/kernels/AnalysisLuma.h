// AnalysisLuma.h - the first analysis stage at full resolution for luma only: two horizontal
// levels of every picture row, no vertical filtering.
//
// With N = ceil(W/2): C (floor(W/2) wide) is the level-1 high band, quantised by factorC in the odd
// members; A (ceil(N/2)) and B (floor(N/2)) the level-2 low and high bands; all `rows` high.
//   11/12 FRAMEBUF_YUY2 (Y bytes only), 13/14 FRAMEBUF_RGB, 15/16 FRAMEBUF_RGB24,
//   17/18 FRAMEBUF_BGR, 19/20 FRAMEBUF_BGR24
// The planes equal the luma planes of the colour member of the same layout (AnalysisFused.h). The
// frame buffer holds exactly the region; rows outside it are 0 and columns outside it enter the
// filters as 0. C is written over 8 ceil(W/16) columns, A and B over 4 ceil(N/8); entries past a
// band's width are undefined. The luma line buffers live in C's top margin, the level-1 low band's
// in those of A and B. The B builds leave the same bytes, storing C past the cache (11 and 12 also
// prefetch the frame buffer).
// REQUIRES: W >= 9; planes by their margin origin with the plane pitch rule; x0 and x1 even,
// 0 <= x0 < x1 <= W, 0 <= y0 < y1 <= rows.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

#define KV_ANALYSIS_LUMA_PLANES                                                                          \
  int16_t *a, uint32_t pitchA, int16_t *b, uint32_t pitchB, int16_t *c, uint32_t pitchC, uint32_t width, \
      uint32_t rows, const uint8_t *frameBuffer, uint32_t frameBufferPitch
#define KV_ANALYSIS_LUMA_REGION uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1
#define KV_ANALYSIS_LUMA_QUANTISING(name) void name(KV_ANALYSIS_LUMA_PLANES, uint32_t factorC, KV_ANALYSIS_LUMA_REGION)
#define KV_ANALYSIS_LUMA_PLAIN(name) void name(KV_ANALYSIS_LUMA_PLANES, KV_ANALYSIS_LUMA_REGION)

namespace kvkernels {

KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisA11);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisA12);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisA13);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisA14);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisA15);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisA16);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisA17);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisA18);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisA19);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisA20);

KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisB11);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisB12);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisB13);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisB14);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisB15);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisB16);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisB17);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisB18);
KV_ANALYSIS_LUMA_QUANTISING(mmxAnalysisB19);
KV_ANALYSIS_LUMA_PLAIN(mmxAnalysisB20);

}  // namespace kvkernels
