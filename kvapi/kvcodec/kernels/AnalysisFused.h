// AnalysisFused.h - the first analysis stage at full resolution in colour: one read of the frame
// buffer gives, for each of Y, Cb and Cr, the level-1 high band and the level-2 horizontal low and
// high bands.
//
// Sizes: w1 = ceil(W/2), w2 = ceil(w1/2), w3 = ceil(w2/2); every plane has H rows.
//   p1, p3, p5:   Y level-2 low (w2), level-2 high (w1 - w2), level-1 high (W - w1)
//   p7, p9, p11:  Cb level-2 low (w3), level-2 high (w2 - w3), level-1 high (w1 - w2)
//   p13, p15, p17: Cr likewise
// Odd members quantise the three level-1 high bands by factor1 (Y), factor2 (Cb), factor3 (Cr);
// even members store them unquantised. Chroma is taken from the even pixel of each pair.
//   01/02 FRAMEBUF_BGR, 03/04 FRAMEBUF_BGR24, 05/06 FRAMEBUF_RGB, 07/08 FRAMEBUF_RGB24,
//   09/10 FRAMEBUF_YUY2
// The frame buffer holds exactly the region x0 <= x < x1, y0 <= y < y1 (its pitch in 4-byte units,
// 2-byte for YUY2); picture samples outside it are 0. Rows of p5, p11, p17 are written over
// 8 ceil(n/16) samples and the others over 4 ceil(n/8), n being the step's input length; entries
// past a band's width are undefined. The line buffers live in the planes' top margin rows.
// The B builds leave the same bytes, storing p5, p11 and p17 past the cache (09 and 10 also
// prefetch the frame buffer).
// REQUIRES: W >= 17, H >= 1; planes by their margin origin with the plane pitch rule; x0 and x1
// multiples of 4 (or x1 = W), x0 < x1 <= W, y0 < y1 <= H.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

#define KV_ANALYSIS_FUSED_PLANES                                                                                     \
  int16_t *p1, uint32_t pitch1, int16_t *p3, uint32_t pitch3, int16_t *p5, uint32_t pitch5, int16_t *p7,             \
      uint32_t pitch7, int16_t *p9, uint32_t pitch9, int16_t *p11, uint32_t pitch11, int16_t *p13, uint32_t pitch13, \
      int16_t *p15, uint32_t pitch15, int16_t *p17, uint32_t pitch17
#define KV_ANALYSIS_FUSED_FRAME uint32_t width, uint32_t height, const uint8_t *frameBuffer, uint32_t frameBufferPitch
#define KV_ANALYSIS_FUSED_REGION uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1
#define KV_ANALYSIS_FUSED_QUANTISING(name)                                                                           \
  void name(KV_ANALYSIS_FUSED_PLANES, KV_ANALYSIS_FUSED_FRAME, uint32_t factor1, uint32_t factor2, uint32_t factor3, \
            KV_ANALYSIS_FUSED_REGION)
#define KV_ANALYSIS_FUSED_PLAIN(name) \
  void name(KV_ANALYSIS_FUSED_PLANES, KV_ANALYSIS_FUSED_FRAME, KV_ANALYSIS_FUSED_REGION)

namespace kvkernels {

KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisA01);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisA02);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisA03);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisA04);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisA05);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisA06);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisA07);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisA08);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisA09);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisA10);

KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisB01);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisB02);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisB03);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisB04);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisB05);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisB06);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisB07);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisB08);
KV_ANALYSIS_FUSED_QUANTISING(mmxAnalysisB09);
KV_ANALYSIS_FUSED_PLAIN(mmxAnalysisB10);

}  // namespace kvkernels
