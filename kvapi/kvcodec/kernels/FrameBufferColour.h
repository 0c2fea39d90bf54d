// FrameBufferColour.h - one frame-buffer pixel as the analysis kernels convert it.
//
// RGB layouts: with R' = 32 R, G' = 32 G, B' = 32 B and hi(a, c) = floor(a * c / 65536),
//   Y  = hi(R', 8414) + hi(G', 16519) + hi(B', 3208) - 1792
//   Cb = hi(R', -4857) + hi(G', -9535) + hi(B', 14392)
//   Cr = hi(R', 14392) + hi(G', -12052) + hi(B', -2340)
// (studio-range BT.601 giving 16 x (value - 128)). YUY2: each byte b becomes 16 b - 2048, Y from
// the pixel's own byte, Cb and Cr from its pair. The fourth byte of the 32-bit layouts is ignored.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

#include "kvapi/kvcodec/kernels/AnalysisOps.h"

namespace kvkernels {

struct PixelSamples {
  int16_t y = 0;
  int16_t cb = 0;
  int16_t cr = 0;
};

inline int16_t ColourProduct(uint8_t v, int16_t c) { return static_cast<int16_t>((int32_t{v} * 32 * c) >> 16); }

inline PixelSamples ConvertRgb(uint8_t r, uint8_t g, uint8_t b) {
  PixelSamples s;
  s.y = static_cast<int16_t>(ColourProduct(r, 8414) + ColourProduct(g, 16519) + ColourProduct(b, 3208) - 1792);
  s.cb = static_cast<int16_t>(ColourProduct(r, -4857) + ColourProduct(g, -9535) + ColourProduct(b, 14392));
  s.cr = static_cast<int16_t>(ColourProduct(r, 14392) + ColourProduct(g, -12052) + ColourProduct(b, -2340));
  return s;
}

inline int16_t Yuy2Sample(uint8_t v) { return static_cast<int16_t>(16 * v - 2048); }

// Pixel `p` of a row that starts at `row`. Reads only that pixel's bytes (its pair's for YUY2).
inline PixelSamples ConvertPixel(const uint8_t* row, uint32_t p, AnalysisLayout layout) {
  switch (layout) {
    case AnalysisLayout::kRgb: return ConvertRgb(row[4 * p], row[4 * p + 1], row[4 * p + 2]);
    case AnalysisLayout::kBgr: return ConvertRgb(row[4 * p + 2], row[4 * p + 1], row[4 * p]);
    case AnalysisLayout::kRgb24: return ConvertRgb(row[3 * p], row[3 * p + 1], row[3 * p + 2]);
    case AnalysisLayout::kBgr24: return ConvertRgb(row[3 * p + 2], row[3 * p + 1], row[3 * p]);
    case AnalysisLayout::kYuy2: {
      const uint8_t* pair = row + 4 * (p / 2);
      return {Yuy2Sample(pair[(p % 2) * 2]), Yuy2Sample(pair[1]), Yuy2Sample(pair[3])};
    }
  }
  return {};
}

}  // namespace kvkernels
