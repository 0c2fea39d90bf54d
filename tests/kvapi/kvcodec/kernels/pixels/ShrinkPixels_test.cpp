// Picture shrinkers: which source pixels and rows land where, the 24-bit writer's bytes, and the
// sizes the fixed-point step cannot hold.
#include "kvapi/kvcodec/kernels/pixels/ShrinkPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kvkernels {
namespace {

// Source pixel (x, y) holds the word 0xAB00yyxx (bytes xx, yy, 00, AB in memory).
std::vector<uint8_t> Source(uint32_t w, uint32_t h, uint32_t pitch) {
  std::vector<uint8_t> s(size_t{pitch} * 4 * h, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &s[(size_t{y} * pitch + x) * 4];
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 0, p[3] = 0xAB;
    }
  return s;
}

TEST(ShrinkPixels, PicksTheLastPixelOfEachStep) {
  const std::vector<uint8_t> src = Source(10, 6, 12);
  std::vector<uint8_t> dst(5 * 4 * 3, 0xCC);
  shrinkPixels32(src.data(), 12, 10, 6, dst.data(), 5, 4, 3);
  const uint8_t cols[] = {2, 5, 7, 9}, rows[] = {0, 2, 4};
  for (int m = 0; m < 3; ++m) {
    for (int j = 0; j < 4; ++j) {
      const uint8_t* p = &dst[(m * 5 + j) * 4];
      EXPECT_EQ(cols[j], p[0]) << m << "," << j;
      EXPECT_EQ(rows[m], p[1]) << m << "," << j;
      EXPECT_EQ(0xAB, p[3]);
    }
    EXPECT_EQ(0xCC, dst[(m * 5 + 4) * 4]);  // past dstW untouched
  }
}

TEST(ShrinkPixels, TwentyFourBitWriterAndSinglePixelRows) {
  const std::vector<uint8_t> src = Source(10, 6, 10);
  std::vector<uint8_t> dst(4 * 4 * 3, 0xCC);
  shrinkPixels32To24(src.data(), 10, 10, 6, dst.data(), 4, 4, 3);
  const uint8_t cols[] = {2, 5, 7, 9};
  for (int m = 0; m < 3; ++m) {
    for (int j = 0; j < 4; ++j) {
      const uint8_t* p = &dst[m * 16 + 3 * j];
      EXPECT_EQ(cols[j], p[0]);
      EXPECT_EQ(2 * m, p[1]);
      EXPECT_EQ(0, p[2]);
    }
    EXPECT_EQ(0xCC, dst[m * 16 + 12]);  // the byte after the last pixel keeps its contents
  }
  std::vector<uint8_t> one(4 * 2, 0);
  shrinkPixels32(src.data(), 10, 10, 6, one.data(), 1, 1, 2);
  EXPECT_EQ(9, one[0]);  // dstW = 1: the row's last source pixel
  EXPECT_EQ(9, one[4]);
  EXPECT_EQ(4, one[5]);  // row ceil(2^32 / floor(2^32 / 3)) = 4
}

TEST(ShrinkPixels, SizesThatDoNotShrinkWriteNothing) {
  const std::vector<uint8_t> src = Source(4, 4, 4);
  const struct {
    uint32_t sw, sh, dw, dh;
  } cases[] = {{4, 4, 4, 2}, {4, 4, 2, 4}, {4, 4, 8, 2}, {4, 4, 0, 2}, {4, 4, 2, 0}};
  for (const auto& c : cases) {
    std::vector<uint8_t> dst(8 * 8 * 4, 0xCC);
    shrinkPixels32(src.data(), 4, c.sw, c.sh, dst.data(), 8, c.dw, c.dh);
    shrinkPixels32To24(src.data(), 4, c.sw, c.sh, dst.data(), 8, c.dw, c.dh);
    EXPECT_EQ(std::vector<uint8_t>(8 * 8 * 4, 0xCC), dst) << c.dw << "x" << c.dh;
  }
}

}  // namespace
}  // namespace kvkernels
