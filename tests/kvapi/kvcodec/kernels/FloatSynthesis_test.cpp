// Floating-point synthesis: filter responses, edge mirroring, round trip through an exact forward
// transform, and the pixel conversions.
#include "kvapi/kvcodec/kernels/FloatSynthesis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/kvapi/kvcodec/kernels/SynthesisPyramid.h"

namespace {

TEST(FloatSynthesis, CoefficientsScaleBySixteenth) {
  const int16_t src[] = {16, -8, 1, 32767, -32768, 0, 99, 100};  // 2 rows of 3, pitch 4
  float dst[2 * 5];
  std::fill(std::begin(dst), std::end(dst), -1.0f);
  coefficientsToFloat(src, dst, 3, 2, 4, 5);
  EXPECT_EQ(1.0f, dst[0]);
  EXPECT_EQ(-0.5f, dst[1]);
  EXPECT_EQ(0.0625f, dst[2]);
  EXPECT_EQ(-1.0f, dst[3]);  // outside the width
  EXPECT_EQ(-2048.0f, dst[5]);
  EXPECT_EQ(99.0f * 0.0625f, dst[7]);
}

TEST(FloatSynthesis, ConstantLowHalfRebuildsConstantLine) {
  for (int n : {5, 8, 9, 16}) {
    std::vector<float> line(n, 0.0f);
    for (int i = 0; i < (n + 1) / 2; ++i) line[i] = 10.0f;
    floatSynthesisRows(line.data(), n, 1, n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(i % 2 == 0 ? 9.99998 : 10.0, line[i], 1e-5) << "n=" << n << " i=" << i;
  }
}

TEST(FloatSynthesis, RowsAndColumnsInvertTheForwardTransform) {
  // Every extension rule (n = 5 is the shortest exact line), odd and even lengths.
  for (int n : {5, 6, 7, 12, 33}) {
    SCOPED_TRACE(n);
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = 40.0 * ((i * 37) % 11) - 200.0;
    std::vector<double> low, high;
    kvkernels::pyramid::Split(x, low, high);
    // Rows: three rows of the same line; columns: the line down column 1 of a 3-wide plane.
    std::vector<float> rows(static_cast<size_t>(3) * (n + 2), 7.0f), cols(static_cast<size_t>(n) * 3, 7.0f);
    for (int r = 0; r < 3; ++r)
      for (int i = 0; i < n; ++i)
        rows[r * (n + 2) + i] = static_cast<float>(i < (n + 1) / 2 ? low[i] : high[i - (n + 1) / 2]);
    for (int i = 0; i < n; ++i) cols[i * 3 + 1] = rows[i];
    floatSynthesisRows(rows.data(), n, 3, n + 2);
    floatSynthesisColumns(cols.data() + 1, 1, n, 3);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i], rows[2 * (n + 2) + i], 0.01) << i;
      EXPECT_NEAR(x[i], cols[i * 3 + 1], 0.01) << i;
      EXPECT_EQ(7.0f, cols[i * 3]);  // neighbouring columns untouched
    }
    EXPECT_EQ(7.0f, rows[n]);  // past the line
  }
}

TEST(FloatSynthesis, ShortLinesAreDefined) {
  float one = 3.0f;
  floatSynthesisRows(&one, 1, 1, 1);
  EXPECT_EQ(3.0f, one);
  float two[2] = {4.0f, 0.0f};  // constant low half
  floatSynthesisRows(two, 2, 1, 2);
  EXPECT_NEAR(4.0, two[0], 1e-4);
  EXPECT_NEAR(4.0, two[1], 1e-4);
  float none = 5.0f;
  floatSynthesisColumns(&none, 0, 7, 1);
  EXPECT_EQ(5.0f, none);
}

struct Converted {
  uint32_t rgb, bgr;
  uint16_t rgb565, yuy2Even, yuy2Odd;
};

// Converts a 2 x 1 picture with luma y (both pixels) and one chroma sample.
Converted Convert(float y, float cb, float cr) {
  const float luma[2] = {y, y};
  Converted c{};
  uint32_t out32[2];
  uint16_t out16[2];
  floatToRGB(luma, &cb, &cr, out32, 2, 1, 2, 2, 1);
  c.rgb = out32[0];
  floatToBGR(luma, &cb, &cr, out32, 2, 1, 2, 2, 1);
  c.bgr = out32[0];
  floatToRGB565(luma, &cb, &cr, out16, 2, 1, 2, 2, 1);
  c.rgb565 = out16[0];
  floatToYUY2(luma, &cb, &cr, out16, 2, 1, 2, 2, 1);
  c.yuy2Even = out16[0];
  c.yuy2Odd = out16[1];
  return c;
}

TEST(FloatSynthesis, PixelConversions) {
  const Converted grey = Convert(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(0x00828282u, grey.rgb);  // 130, 130, 130
  EXPECT_EQ(0x00828282u, grey.bgr);
  const Converted red = Convert(0.0f, -20.0f, 60.0f);
  // R = trunc(130.368 + 95.76) = 226, G = trunc(130.368 - 48.78 + 7.82) = 89, B = trunc(130.368 - 40.36) = 90
  EXPECT_EQ((90u << 16) | (89u << 8) | 226u, red.rgb);
  EXPECT_EQ((226u << 16) | (89u << 8) | 90u, red.bgr);
  EXPECT_EQ(0xFFFF, Convert(200.0f, 0.0f, 0.0f).rgb565);
  EXPECT_EQ(0, Convert(-112.0f, 0.0f, 0.0f).rgb565);
  // Low bits drop: R = G = B = 6 keeps only G's bit 2.
  EXPECT_EQ(0x0020, Convert(-106.0f, 0.0f, 0.0f).rgb565);
  const struct {
    float y;
    uint8_t byte;
  } yuy2[] = {{-0.7f, 128}, {-1.2f, 127}, {130.0f, 255}, {-200.0f, 0}};
  for (const auto& c : yuy2) EXPECT_EQ(c.byte, Convert(c.y, 0.0f, 0.0f).yuy2Even & 0xFF) << c.y;
  const Converted chroma = Convert(0.0f, -3.9f, 5.9f);
  EXPECT_EQ(125, chroma.yuy2Even >> 8);  // trunc(-3.9) + 128
  EXPECT_EQ(133, chroma.yuy2Odd >> 8);   // trunc(5.9) + 128
}

TEST(FloatSynthesis, OutputRowsFollowTheirPitches) {
  // 3 x 2 picture, luma pitch 4, chroma pitch 3, output pitch 5 pixels; nothing else is written.
  const float luma[8] = {0, 0, 0, 99, 10, 10, 10, 99};
  const float chroma[6] = {0, 0, 99, 0, 0, 99};
  std::vector<uint32_t> out(10, 0xDEADBEEF);
  floatToRGB(luma, chroma, chroma, out.data(), 4, 3, 5, 3, 2);
  EXPECT_EQ(0x00828282u, out[0]);
  EXPECT_EQ(0x00828282u, out[2]);
  EXPECT_EQ(0xDEADBEEFu, out[3]);
  EXPECT_EQ(0x008E8E8Eu, out[5]);  // trunc(1.164 * 122) = 142
  EXPECT_EQ(0xDEADBEEFu, out[8]);
  floatToRGB(luma, chroma, chroma, out.data(), 4, 3, 5, 0, 2);
  floatToRGB(luma, chroma, chroma, out.data(), 4, 3, 5, -1, 2);
  EXPECT_EQ(0xDEADBEEFu, out[3]);
}

}  // namespace
