// Text, keyed clearing and the fixed picture on bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kvapi/KVKBase/Bitmap.h"

namespace {

// The starting bounds are inside out, so the first changed byte replaces all four. When count is 0
// the bounds mean nothing. The bounds are in pixels, but count is in bytes.
struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};

// The bounding box of the bytes of plane `i` that differ from `background`, in pixels.
Box changed(const Bitmap& b, uint32_t i, uint8_t background) {
  Box box;
  const Plane& p = *b.getPlane(i);
  for (uint32_t y = 0; y < p.getHeight(); ++y)
    for (uint32_t x = 0; x < p.getWidth() * p.getPixelSize(); ++x)
      if (p.getRow(int(y))[x] != background) {
        const int px = int(x / p.getPixelSize());
        box.minX = std::min(box.minX, px), box.maxX = std::max(box.maxX, px);
        box.minY = std::min(box.minY, int(y)), box.maxY = std::max(box.maxY, int(y));
        ++box.count;
      }
  return box;
}

TEST(BitmapMarks, PrintTextFormatsAndBounds) {
  Bitmap planar(BITMAP_YCBCR422, 64, 40, 0, true), packed(BITMAP_YUY2, 64, 40, 0, true),
      grey(BITMAP_NB8, 64, 40, 0, true);
  // A grey bitmap is not a target for text: the call returns 0 and paints nothing.
  EXPECT_EQ(0, Bitmap::printText(grey, 0, 0, "ab"));
  EXPECT_EQ(0u, changed(grey, 0, 0).count);
  // The text needs 16 rows, so row 24 is the last that fits in 40 and row 25 is refused. Across,
  // the measured 12 counts: from column 53 it would end at 65, past the width of 64.
  EXPECT_EQ(16, Bitmap::printText(planar, 0, 40 - 16, "%c%c", 'a', 'b'));  // measured 12, advance 16
  EXPECT_EQ(0, Bitmap::printText(planar, 0, 40 - 15, "ab"));
  EXPECT_EQ(0, Bitmap::printText(planar, 53, 0, "ab"));
  EXPECT_EQ(0, Bitmap::printText(planar, -1, 0, "ab"));
  EXPECT_EQ(8, Bitmap::printTextWithColour(packed, 52, 0, 200, 50, 60, "a"));
}

TEST(BitmapMarks, PrintTextPaintsTheGlyphInTheColour) {
  Bitmap planar(BITMAP_YCBCR422, 32, 20, 0, true);
  planar.m_drawColour[0] = 210;
  planar.m_drawColour[1] = 90;
  planar.m_drawColour[2] = 30;
  ASSERT_EQ(8, Bitmap::printText(planar, 4, 2, "A"));
  // Row 0 of A sets columns 2 and 3; each set pixel paints its own luma and the next one's.
  const uint8_t* row = planar.getPlane(0)->getRow(2);
  // The glyph starts at x = 4, so columns 2 and 3 are pixels 6 and 7. With the extra sample after
  // each, 6 to 8 are painted, and 5 and 9 stay 0.
  EXPECT_EQ((std::vector<int>{0, 210, 210, 210, 0}), std::vector<int>(row + 5, row + 10));
  EXPECT_EQ(90, planar.getPlane(1)->getRow(2)[3]);
  EXPECT_EQ(30, planar.getPlane(2)->getRow(2)[3]);
  const Box box = changed(planar, 0, 0);
  EXPECT_EQ(4, box.minX);
  EXPECT_EQ(2, box.minY);
  // The last row of "A" with set pixels is row 8, counted from the text's top at y = 2.
  EXPECT_EQ(2 + 8, box.maxY);
}

TEST(BitmapMarks, ClearWhereKey) {
  Bitmap picture(BITMAP_YCBCR422, 8, 2, 0, true), key(BITMAP_YCBCR422, 8, 2, 0, true),
      greyKey(BITMAP_NB8, 8, 2, 0, true);
  for (uint32_t i = 0; i < 3; ++i) picture.getPlane(i)->fill(99);
  key.getPlane(0)->getRow(1)[5] = 7;
  greyKey.getPlane(0)->getRow(1)[5] = 7;
  picture.clearWhereKey(greyKey, 7);
  // 263 has the same low byte as 7, so this shows that the value is not cut down to a byte before
  // comparing. Neither this call nor the one with the grey key changes the picture.
  picture.clearWhereKey(key, 256 + 7);
  EXPECT_EQ(99, picture.getPlane(0)->getRow(1)[5]);
  picture.clearWhereKey(key, 7);
  EXPECT_EQ(0, picture.getPlane(0)->getRow(1)[5]);
  // Pixel 5 shares chroma column 5 / 2 = 2 with pixel 4. That shared sample is cleared, though
  // pixel 4 itself keeps its luma of 99.
  EXPECT_EQ(0, picture.getPlane(1)->getRow(1)[2]);
  EXPECT_EQ(0, picture.getPlane(2)->getRow(1)[2]);
  EXPECT_EQ(99, picture.getPlane(0)->getRow(1)[4]);
  EXPECT_EQ(99, picture.getPlane(1)->getRow(0)[2]);
}

TEST(BitmapMarks, StampPictureTables) {
  Bitmap planar(BITMAP_YCBCR422, 640, 480, 0, true);
  // The position is pulled back until an area of 60 x 43 fits: 640 - 60 = 580 and 480 - 43 = 437.
  planar.stampPicture(630, 470);  // placed at (580, 437)
  const Box luma = changed(planar, 0, 0), cb = changed(planar, 1, 0), cr = changed(planar, 2, 0);
  // The first painted column is 6 in from the placed corner. Chroma has half the columns, so it
  // starts at 586 / 2 = 293 and has half the count, 368.
  EXPECT_EQ((std::vector<int>{586, 639, 441, 479, 736}),
            (std::vector<int>{luma.minX, luma.maxX, luma.minY, luma.maxY, luma.count}));
  EXPECT_EQ((std::vector<int>{293, 319, 441, 479, 368}),
            (std::vector<int>{cb.minX, cb.maxX, cb.minY, cb.maxY, cb.count}));
  EXPECT_EQ(368, cr.count);

  const struct {
    uint32_t format;
    int entries, bytesPerEntry, lastRow;
  } cases[] = {{BITMAP_YUY2, 816, 2, 38}, {BITMAP_BGR24, 601, 3, 37}, {BITMAP_BGR32, 823, 3, 38}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Bitmap b(c.format, 100, 50, 0, true);
    b.stampPicture(10, 3);
    const Box box = changed(b, 0, 0);
    // The product holds only if each entry changes its own bytes to something other than 0, so an
    // overlapping or black entry would lower the count.
    EXPECT_EQ(c.entries * c.bytesPerEntry, box.count);
    EXPECT_EQ((std::vector<int>{10, 67, 3, 3 + c.lastRow}), (std::vector<int>{box.minX, box.maxX, box.minY, box.maxY}));
  }
  Bitmap bgr32(BITMAP_BGR32, 100, 50, 0, true);
  bgr32.getPlane(0)->fill(0x11);
  bgr32.stampPicture(0, 0);
  // Three of the four bytes of a pixel are painted, and the fourth must keep its old value even
  // where the picture is drawn.
  for (uint32_t y = 0; y < 50; ++y)
    for (uint32_t x = 0; x < 100; ++x) ASSERT_EQ(0x11, bgr32.getPlane(0)->getRow(int(y))[4 * x + 3]);
  // Two cases in which nothing is painted: RGB24 is not a supported target, and 59 columns are one
  // too few for the picture.
  Bitmap rgb24(BITMAP_RGB24, 100, 50, 0, true), small(BITMAP_YCBCR422, 59, 50, 0, true);
  rgb24.stampPicture(0, 0);
  small.stampPicture(0, 0);
  EXPECT_EQ(0, changed(rgb24, 0, 0).count);
  EXPECT_EQ(0, changed(small, 0, 0).count);
}

}  // namespace
