// Repacking converters: round trips, centring, 16-bit offsets and 4:2:0 chroma rules, RGB orders.
#include "kvapi/KVKBase/PixelRepack.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/kvapi/KVKBase/ConverterFixture.h"

namespace {

using kvtest::makeBitmap;
using kvtest::sample;

// Converts small bitmaps between packed 4:2:2, planar, 16-bit planar and RGB layouts, then
// compares single samples against values worked out by hand or taken from the source. Samples are
// addressed by plane, column and row, with packed columns counted in bytes, so a luma column is
// doubled there. The first test repeats its round trip with the SIMD switch on and off; the later
// ones pin down geometry, offsets, rounding and byte order.
TEST(PixelRepack, PackedPlanarRoundTripOnBothPaths) {
  for (bool simd : {true, false})
    for (uint32_t width : {5u, 16u, 37u}) {
      SCOPED_TRACE(testing::Message() << "simd=" << simd << " width=" << width);
      // The switch is a local of the loop body, so it covers both conversions of this pass and
      // ends with it.
      const kvtest::SimdSwitch path(simd);
      auto packed = makeBitmap(BITMAP_YUY2, width, 3), planar = makeBitmap(BITMAP_YCBCR422, width, 3),
           back = makeBitmap(BITMAP_YUY2, width, 3);
      kvtest::fillRandom(*packed, width);
      yCbCrToCompYCbCr(*packed, *planar);
      EXPECT_EQ(*sample(*packed, 0, 2 * 2, 1), *sample(*planar, 0, 2, 1));
      // Byte 7 of the row is the second chroma byte of pixel pair 1, hence plane 2, column 1.
      EXPECT_EQ(*sample(*packed, 0, 2 * 2 + 3, 1), *sample(*planar, 2, 1, 1));
      compYCbCrToYCbCr(*planar, *back);
      // Comparing 2 * width bytes also covers odd widths: at width 5 the last pixel has bytes 8
      // and 9, luma and first chroma, with no second chroma byte to compare.
      for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t i = 0; i < 2 * width; ++i)
          ASSERT_EQ(*sample(*packed, 0, int(i), int(y)), *sample(*back, 0, int(i), int(y)));
    }
}

TEST(PixelRepack, SplitCentresTheCommonArea) {
  // The margin is half the width difference: 720 to 704 skips (720 - 704) / 2 = 8 source columns,
  // while 720 to 736 leaves 8 empty luma columns, or 4 chroma columns, on the left.
  const struct {
    uint32_t dstWidth, srcColumn, dstColumn, dstChroma;
  } cases[] = {{704, 8, 0, 0}, {736, 0, 8, 4}, {720, 0, 0, 0}};
  auto packed = makeBitmap(BITMAP_YUY2, 720, 4);
  kvtest::fillRandom(*packed, 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dstWidth);
    auto planar = makeBitmap(BITMAP_YCBCR422, c.dstWidth, 4);
    yCbCrToCompYCbCr(*packed, *planar);
    EXPECT_EQ(*sample(*packed, 0, 2 * int(c.srcColumn), 2), *sample(*planar, 0, int(c.dstColumn), 2));
    EXPECT_EQ(*sample(*packed, 0, 2 * int(c.srcColumn) + 1, 2), *sample(*planar, 1, int(c.dstChroma), 2));
    // Only the wider target has margins. Luma columns 7 and 728 and chroma column 3 lie just
    // outside the copied area and must read as zero.
    if (c.dstColumn > 0) {
      EXPECT_EQ(0, *sample(*planar, 0, int(c.dstColumn) - 1, 2));
      EXPECT_EQ(0, *sample(*planar, 0, int(c.dstColumn + 720), 2));
      EXPECT_EQ(0, *sample(*planar, 1, int(c.dstChroma) - 1, 2));
    }
  }
  // A smaller destination of the merge takes the top-left part of the source.
  auto planar = makeBitmap(BITMAP_YCBCR422, 720, 4), small = makeBitmap(BITMAP_YUY2, 64, 2);
  kvtest::fillRandom(*planar, 10);
  compYCbCrToYCbCr(*planar, *small);
  // Byte 126 is luma column 63. A centred merge would have started at column (720 - 64) / 2 = 328
  // instead.
  EXPECT_EQ(*sample(*planar, 0, 63, 1), *sample(*small, 0, 126, 1));
}

TEST(PixelRepack, SixteenBitOffsets) {
  auto packed = makeBitmap(BITMAP_YUY2, 2, 1), wide = makeBitmap(BITMAP_YCBCR422_16, 2, 1),
       back = makeBitmap(BITMAP_YUY2, 2, 1);
  const uint8_t bytes[4] = {16, 128, 235, 240};
  std::copy(bytes, bytes + 4, sample(*packed, 0, 0, 0));
  // With these flags luma keeps its value while chroma is shifted by 128: 128 becomes 0 and 240
  // becomes 112. The way back needs the same flags to restore the bytes.
  yCbCrToCompYCbCr16(*packed, *wide, false, true);
  EXPECT_EQ(16, *sample<int16_t>(*wide, 0, 0, 0));
  EXPECT_EQ(235, *sample<int16_t>(*wide, 0, 1, 0));
  EXPECT_EQ(0, *sample<int16_t>(*wide, 1, 0, 0));
  EXPECT_EQ(112, *sample<int16_t>(*wide, 2, 0, 0));
  compYCbCr16ToYCbCr(*wide, *back, false, true);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
            std::vector<uint8_t>(sample(*back, 0, 0, 0), sample(*back, 0, 4, 0)));
  // The 4:2:2 16-bit path keeps the low byte, the 4:2:0 path clamps.
  *sample<int16_t>(*wide, 0, 0, 0) = 300;
  compYCbCr16ToYCbCr(*wide, *back, false, false);
  // 300 - 256 = 44, the low byte of the stored word.
  EXPECT_EQ(44, *sample(*back, 0, 0, 0));
  auto wide420 = makeBitmap(BITMAP_YCBCR420_16, 2, 2);
  *sample<int16_t>(*wide420, 0, 0, 0) = 300;
  auto back2 = makeBitmap(BITMAP_YUY2, 2, 2);
  compYCbCr16_420ToYCbCr(*wide420, *back2, false, false);
  EXPECT_EQ(255, *sample(*back2, 0, 0, 0));
}

TEST(PixelRepack, ChromaOf420Targets) {
  // The signed mean is taken after subtracting 128, so the two targets can disagree: 126 and 127
  // give (-2 - 1) / 2 = -1, which is 127 with the offset put back, while the byte mean is 253 / 2
  // = 126.
  const struct {
    uint8_t a, b;
    int16_t signedMean;
    uint8_t byteMean;
  } cases[] = {// Signed means round towards zero: -1/2 -> 0, -3/2 -> -1, 3/2 -> 1.
               {127, 128, 0, 127},
               {126, 127, -1, 126},
               {129, 130, 1, 129},
               {0, 255, 0, 127}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a) << "," << int(c.b));
    auto packed = makeBitmap(BITMAP_YUY2, 2, 2);
    *sample(*packed, 0, 1, 0) = c.a, *sample(*packed, 0, 1, 1) = c.b;
    auto wide = makeBitmap(BITMAP_YCBCR420_16, 2, 2);
    yCbCrToCompYCbCr16_420(*packed, *wide, false, true);
    EXPECT_EQ(c.signedMean, *sample<int16_t>(*wide, 1, 0, 0));
    auto bytes = makeBitmap(BITMAP_YCBCR420, 2, 2);
    yCbCrToCompYCbCr_420(*packed, *bytes);
    EXPECT_EQ(c.byteMean, *sample(*bytes, 1, 0, 0));
  }
}

TEST(PixelRepack, Planar420And16BitChromaRows) {
  auto planar = makeBitmap(BITMAP_YCBCR422, 720, 576);
  kvtest::fillRandom(*planar, 11);
  auto wide = makeBitmap(BITMAP_YCBCR420_16, 720, 576);
  compYCbCrToCompYCbCr16_420(*planar, *wide);
  // Chroma is picked from even source rows, not averaged: target row 287 comes from row 574, and
  // row 1 from row 2.
  EXPECT_EQ(*sample(*planar, 1, 359, 574), *sample<int16_t>(*wide, 1, 359, 287));
  EXPECT_EQ(*sample(*planar, 2, 0, 2), *sample<int16_t>(*wide, 2, 0, 1));
  EXPECT_EQ(*sample(*planar, 0, 719, 575), *sample<int16_t>(*wide, 0, 719, 575));

  auto small = makeBitmap(BITMAP_YCBCR420_16, 4, 2), back = makeBitmap(BITMAP_YCBCR422, 4, 2);
  *sample<int16_t>(*small, 1, 0, 0) = -5, *sample<int16_t>(*small, 1, 1, 0) = 300;
  compYCbCr16_420ToCompYCbCr(*small, *back);
  // The single 4:2:0 chroma row serves both output rows, clamped to 0..255.
  for (int row : {0, 1}) {
    EXPECT_EQ(0, *sample(*back, 1, 0, row));
    EXPECT_EQ(255, *sample(*back, 1, 1, row));
  }
}

TEST(PixelRepack, RgbByteOrdersAndGamma) {
  auto bgr = makeBitmap(BITMAP_BGR24, 3, 2), rgb = makeBitmap(BITMAP_RGB24, 3, 2),
       again = makeBitmap(BITMAP_BGR24, 3, 2);
  kvtest::fillRandom(*bgr, 12);
  bgr24ToRgb24(*bgr, *rgb);
  EXPECT_EQ(*sample(*bgr, 0, 2, 1), *sample(*rgb, 0, 0, 1));
  rgb24ToBgr24(*rgb, *again);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(*sample(*bgr, 0, i, 1), *sample(*again, 0, i, 1));

  auto planes = makeBitmap(BITMAP_RGB_PLANAR, 3, 2);
  bgr24ToPlanarRgb(*bgr, *planes);
  EXPECT_EQ(*sample(*bgr, 0, 5, 1), *sample(*planes, 0, 1, 1));  // R of pixel 1
  planarRgbToBgr24(*planes, *again);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(*sample(*bgr, 0, i, 0), *sample(*again, 0, i, 0));

  auto words = makeBitmap(BITMAP_RGB16, 3, 2);
  const uint8_t px[3] = {0xF8, 0x08, 0x87};
  std::copy(px, px + 3, sample(*bgr, 0, 0, 0));
  pack24To555(*bgr, *words);
  // The top five bits of each byte are kept, blue lowest: 0xF8 gives 0x1F, 0x08 gives 1 and 0x87
  // gives 0x10, its low three bits being dropped.
  EXPECT_EQ(0x1F | (1 << 5) | (0x10 << 10), *sample<uint16_t>(*words, 0, 0, 0));

  // The results follow 255 * (in / 255) ^ gamma, cut rather than rounded: 64 at gamma 0.5 gives
  // 127.75, stored as 127. At gamma 0 even black becomes 255, because 0 to the power 0 counts as
  // 1.
  const struct {
    float gamma;
    uint8_t in, out;
  } cases[] = {{1.0f, 77, 77}, {0.0f, 0, 255}, {2.0f, 128, 64}, {0.5f, 64, 127}};
  for (const auto& c : cases) {
    *sample(*bgr, 0, 0, 0) = c.in;
    applyGamma24(*bgr, *again, c.gamma);
    EXPECT_EQ(c.out, *sample(*again, 0, 0, 0)) << c.gamma;
  }
}

}  // namespace
