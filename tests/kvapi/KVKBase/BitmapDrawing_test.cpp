// Draw colour, points, lines, rectangles and mask overlays on YCbCr bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/kvutils/base/JError.h"
#include "tests/support/LogCapture.h"

namespace {

// The luma pixels that differ from 0, as (x, y) pairs in row-major order.
std::vector<std::pair<int, int>> lit(const Bitmap& b) {
  // Works on formats whose plane 0 holds one luma byte per pixel, and needs a background of 0 and
  // a draw colour with non-zero luma, otherwise drawn pixels are not seen.
  std::vector<std::pair<int, int>> out;
  for (uint32_t y = 0; y < b.getHeight(); ++y)
    for (uint32_t x = 0; x < b.getWidth(); ++x)
      if (b.getPlane(0)->getRow(int(y))[x] != 0) out.emplace_back(int(x), int(y));
  return out;
}

TEST(BitmapDrawing, DrawColourFromRgb) {
  const struct {
    // Blue comes first, in the order setDrawColourRgb takes its arguments despite its name: {255,
    // 0, 0} is pure blue and gives luma 40.
    uint8_t b, g, r;
    std::vector<int> ycbcr;
  } cases[] = {{255, 255, 255, {235, 128, 128}},
               {255, 0, 0, {40, 239, 109}},
               {0, 0, 255, {81, 90, 239}},
               {0, 0, 0, {16, 128, 128}}};
  for (const auto& c : cases) {
    Bitmap b(BITMAP_NB8, 2, 2, 0, true);
    b.setDrawColourRgb(c.b, c.g, c.r);
    EXPECT_EQ(c.ycbcr, (std::vector<int>{b.m_drawColour[0], b.m_drawColour[1], b.m_drawColour[2]}));
    // Setting the colour must not create the row cache.
    EXPECT_EQ(nullptr, b.m_rowCache);
  }
}

TEST(BitmapDrawing, PointsAreClampedAndDefaultToMidGrey) {
  Bitmap b(BITMAP_YCBCR422, 720, 576, 0, true);
  // No colour has been set yet, so this also shows the default of 128 in luma and chroma. The
  // column -5 is moved to 0, while row 10 is kept.
  b.drawPixel(-5, 10);
  EXPECT_EQ(128, b.getPlane(0)->getRow(10)[0]);
  EXPECT_EQ(128, b.getPlane(1)->getRow(10)[0]);
  b.setDrawColour(200, 10, 20);
  // (800, 600) lies outside 720 x 576 and is moved to the last pixel, (719, 575). Its chroma sits
  // in column 719 / 2 = 359.
  b.drawPixel(800, 600);
  EXPECT_EQ(200, b.getPlane(0)->getRow(575)[719]);
  EXPECT_EQ(10, b.getPlane(1)->getRow(575)[359]);
  EXPECT_EQ(20, b.getPlane(2)->getRow(575)[359]);
  Bitmap packed(BITMAP_YUY2, 8, 8, 0, true);
  packed.drawPixel(1, 1);
  // Neither a point nor a filled rectangle draws on packed YUY2. Byte 2 of row 1 is the luma of
  // pixel (1, 1), which both calls cover, and it stays 0.
  packed.fillRect(0, 0, 7, 7, false);
  EXPECT_EQ(0, packed.getPlane(0)->getRow(1)[2]);
}

TEST(BitmapDrawing, Lines) {
  Bitmap b(BITMAP_YCBCR422, 16, 8, 0, true);
  b.setDrawColour(255, 128, 128);
  b.drawLine(0, 0, 10, 3);
  std::vector<std::pair<int, int>> expected;
  // The row is 0.3 x, rounded to the nearest: x = 4 gives 1.2 and row 1, while x = 5 gives 1.5 and
  // goes up to row 2.
  const int rows[11] = {0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3};
  for (int x = 0; x <= 10; ++x) expected.emplace_back(x, rows[x]);
  auto got = lit(b);
  // lit lists pixels row by row, but the expected list runs by column. Sorting the pairs orders
  // them by x first and makes the two comparable.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(expected, got);

  Bitmap dot(BITMAP_YCBCR422, 16, 8, 0, true), steep(BITMAP_YCBCR422, 16, 8, 0, true);
  dot.setDrawColour(255, 128, 128);
  steep.setDrawColour(255, 128, 128);
  dot.drawLine(5, 5, 5, 5);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 5}}), lit(dot));
  steep.drawLine(2, 7, 0, 0);  // y-major, endpoints swapped
  // The line spans 7 rows and just 2 columns, so it steps along y and sets one pixel in each of
  // its 8 rows.
  EXPECT_EQ(8u, lit(steep).size());
  EXPECT_EQ((std::pair<int, int>{0, 0}), lit(steep).front());
  EXPECT_EQ((std::pair<int, int>{2, 7}), lit(steep).back());
}

TEST(BitmapDrawing, Rectangles) {
  Bitmap b(BITMAP_YCBCR422, 32, 32, 0, true);
  b.setDrawColour(255, 1, 2);
  b.drawRect(10, 20, 10, 10, false);  // widened to columns 10 and 11
  const auto pixels = lit(b);
  // Two columns times the 11 rows from 10 to 20. The rows were passed in descending order, so the
  // corners need not be sorted by the caller.
  EXPECT_EQ(22u, pixels.size());
  for (const auto& [x, y] : pixels) {
    EXPECT_TRUE(x == 10 || x == 11);
    EXPECT_TRUE(y >= 10 && y <= 20);
  }

  Bitmap fill(BITMAP_YCBCR422, 8, 4, 0, true);
  fill.getPlane(0)->fill(50);
  fill.setDrawColour(255, 7, 9);
  // The corners are put in order and cut to the bitmap, giving columns 0 to 6 and rows 1 to 3. The
  // last argument, true, leaves luma alone, so the 50s stay and chroma columns 0 to 3 change.
  fill.fillRect(6, 3, -3, 1, true);
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(50, fill.getPlane(0)->getRow(2)[x]);
  EXPECT_EQ(7, fill.getPlane(1)->getRow(1)[0]);
  EXPECT_EQ(9, fill.getPlane(2)->getRow(3)[3]);
  EXPECT_EQ(0, fill.getPlane(1)->getRow(0)[0]);

  Bitmap outside(BITMAP_YCBCR422, 8, 4, 0, true);
  outside.setDrawColour(255, 7, 9);
  // A rectangle wholly outside draws nothing. It is not pulled onto the edge the way drawPixel
  // moves a single point.
  outside.fillRect(-20, 0, -10, 3, false);
  outside.drawRect(0, -9, 7, -2, false);
  EXPECT_TRUE(lit(outside).empty());
}

TEST(BitmapDrawing, TintingMask) {
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    Bitmap b(BITMAP_YUY2, 4, 2, 0, true);
    b.getPlane(0)->fill(77);
    b.setDrawColour(0, 11, 22);
    std::unique_ptr<Plane> mask(Plane::allocConstruct(10, 4, 2, 0));
    mask->fill(5);
    // The argument types choose the overload: uint8_t and unsigned give the tinting form, plain
    // ints the level form used in LevelMask. The mask is 5 everywhere, so every pixel matches, and
    // inverting leaves none to tint.
    b.DrawMask(*mask, uint8_t{invert}, 5u);
    const uint8_t* row = b.getPlane(0)->getRow(1);
    EXPECT_EQ(invert ? (std::vector<int>{77, 77, 77, 77}) : (std::vector<int>{77, 11, 77, 22}),
              std::vector<int>(row, row + 4));
  }
  Bitmap planar(BITMAP_YCBCR422, 4, 1, 0, true);
  planar.setDrawColour(0, 11, 22);
  std::unique_ptr<Plane> mask(Plane::allocConstruct(10, 4, 1, 0));
  const uint8_t m[4] = {5, 0, 0, 5};
  std::memcpy(mask->getRow(0), m, 4);
  // An even column sets Cb and an odd one Cr. Pixel 0 therefore tints the first Cb sample but not
  // the first Cr, and pixel 3 tints the second Cr but not the second Cb.
  planar.DrawMask(*mask, uint8_t{0}, 5u);
  EXPECT_EQ((std::vector<int>{11, 0}),
            (std::vector<int>{planar.getPlane(1)->getRow(0)[0], planar.getPlane(1)->getRow(0)[1]}));
  EXPECT_EQ((std::vector<int>{0, 22}),
            (std::vector<int>{planar.getPlane(2)->getRow(0)[0], planar.getPlane(2)->getRow(0)[1]}));
}

TEST(BitmapDrawing, LevelMask) {
  Bitmap b(BITMAP_YCBCR422, 104, 1, 0, true);
  std::unique_ptr<Plane> mask(Plane::allocConstruct(10, 104, 1, 0));
  // The 200s in odd columns must be ignored. Counted in, they would bring the scale down to 255 /
  // 200 = 1 instead of 255 / 51 = 5.
  for (int x = 0; x < 104; ++x) mask->getRow(0)[x] = static_cast<uint8_t>(x % 2 == 0 ? x / 2 : 200);
  b.DrawMask(*mask, 0, 0);  // even samples 0..51: scale 5
  EXPECT_EQ(255, b.getPlane(2)->getRow(0)[51]);
  EXPECT_EQ(5, b.getPlane(2)->getRow(0)[1]);
  EXPECT_EQ(128, b.getPlane(1)->getRow(0)[51]);
  // A non-zero last argument replaces the measured maximum: 255 / 2 = 127. The product 127 x 51 =
  // 6477 is not limited to 255 but stored as its low byte, 77.
  b.DrawMask(*mask, 0, 2);  // scale 127, low byte of 127 x 51
  EXPECT_EQ((127 * 51) & 0xFF, b.getPlane(2)->getRow(0)[51]);

  Bitmap rgb(BITMAP_RGB24, 4, 1, 0, true);
  ScopedLogCapture capture;
  for (int form = 0; form < 2; ++form) {
    try {
      if (form == 0)
        rgb.DrawMask(*mask, uint8_t{0}, 0u);
      else
        rgb.DrawMask(*mask, 0, 0);
      // Reached just when the call returned normally, so a missing exception fails the test
      // instead of passing unnoticed.
      ADD_FAILURE() << "no throw";
    } catch (JError* e) {
      char text[128];
      e->describe(text, sizeof text);
      EXPECT_STREQ("[Bitmap::DrawMask] Input format not supported", text);
      // Both overloads throw the same text, so the number carried by the error is what shows which
      // one was entered.
      EXPECT_EQ(form == 0 ? 5076u : 5127u, e->line);
      delete e;
    }
  }
  const auto lines = capture->linesContaining("[Bitmap::DrawMask] Input format not supported ");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(3, lines[0].level);
  EXPECT_EQ(0, rgb.getPlane(0)->getRow(0)[0]);
}

}  // namespace
