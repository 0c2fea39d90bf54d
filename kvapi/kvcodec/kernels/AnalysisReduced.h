// AnalysisReduced.h - the first analysis stage at scales 1 to 4: every row of the reduced picture
// converted and split once horizontally.
//
// With C = ceil(W/2), every plane `rows` high:
//   p1, p3:  Y low (ceil(W/2)) and high (floor(W/2)) band
//   p5, p7:  Cb low (ceil(C/2)) and high (floor(C/2)) band   (colour members 21 to 25)
//   p9, p11: Cr likewise                                    (colour members 21 to 25)
//   21 FRAMEBUF_BGR, 22 FRAMEBUF_BGR24, 23 FRAMEBUF_RGB, 24 FRAMEBUF_RGB24, 25 FRAMEBUF_YUY2 (colour)
//   26 FRAMEBUF_YUY2, 27 FRAMEBUF_RGB, 28 FRAMEBUF_RGB24, 29 FRAMEBUF_BGR, 30 FRAMEBUF_BGR24 (luma)
// Nothing is quantised. Conversion, extension and filters are those of AnalysisFused.h. Each plane
// row is written over 4 ceil(n/8) samples, n the component's length; entries past a band's width
// are undefined. A component row is held split in the top margins of its low and high planes. The
// B builds leave the same bytes (25 and 26 prefetch the frame buffer).
// REQUIRES: W >= 9 (colour) or W >= 5 (luma); planes by their margin origin with the plane pitch
// rule; x0 and x1 multiples of 4 (or x1 = W), x0 < x1 <= W, y0 < y1 <= rows.
//
// Thread safety: reentrant; no state.
#pragma once

#include <cstdint>

#define KV_ANALYSIS_REDUCED_FRAME                                                                                 \
  uint32_t width, uint32_t rows, const uint8_t *frameBuffer, uint32_t frameBufferPitch, uint32_t x0, uint32_t x1, \
      uint32_t y0, uint32_t y1
#define KV_ANALYSIS_REDUCED_COLOUR(name)                                                                           \
  void name(int16_t* p1, uint32_t pitch1, int16_t* p3, uint32_t pitch3, int16_t* p5, uint32_t pitch5, int16_t* p7, \
            uint32_t pitch7, int16_t* p9, uint32_t pitch9, int16_t* p11, uint32_t pitch11, KV_ANALYSIS_REDUCED_FRAME)
#define KV_ANALYSIS_REDUCED_LUMA(name) \
  void name(int16_t* p1, uint32_t pitch1, int16_t* p3, uint32_t pitch3, KV_ANALYSIS_REDUCED_FRAME)

namespace kvkernels {

KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisA21);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisA22);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisA23);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisA24);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisA25);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisA26);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisA27);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisA28);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisA29);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisA30);

KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisB21);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisB22);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisB23);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisB24);
KV_ANALYSIS_REDUCED_COLOUR(mmxAnalysisB25);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisB26);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisB27);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisB28);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisB29);
KV_ANALYSIS_REDUCED_LUMA(mmxAnalysisB30);

}  // namespace kvkernels
