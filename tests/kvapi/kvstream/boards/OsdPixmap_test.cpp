// OsdPixmap_test.cpp - pixels, lines, polylines, rectangles and clears of both pixmap kinds, read
// back through the board buffer.
#include "kvapi/kvstream/boards/OsdPixmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvstream/boards/StOsdPixmap.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// Reads the board buffer directly, so that what the board would receive is what is checked.
template <typename Pixmap>
struct Surface {
  // Bytes taken by one pixel in the board buffer. at() copies just this many into a zeroed 32-bit
  // value, so a one-byte palette index and a four-byte colour can be compared in the same way.
  static constexpr uint32_t kBytes = std::is_same_v<Pixmap, Kv2OsdPixmap> ? 4 : 1;
  static constexpr uint32_t kClear = std::is_same_v<Pixmap, Kv2OsdPixmap> ? 0x00008000u : 8u;
  // What palette index 5 must turn into: a packed colour on Kv2, the index itself on St. The
  // *Indexed tests draw with 5 and compare against this.
  static constexpr uint32_t kRed = std::is_same_v<Pixmap, Kv2OsdPixmap> ? 0x5A5160EFu : 5u;
  // Pixel values that fit both formats' widths.
  static constexpr uint32_t kInk = std::is_same_v<Pixmap, Kv2OsdPixmap> ? 0x12345678u : 6u;

  // Clears at once, so inked() is empty until a test draws something.
  Surface(uint32_t w, uint32_t h) : width(w), height(h), pixmap(w, h) { pixmap.clear(); }

  uint8_t* buffer() { return pixmap.getBoardBuffer(); }
  uint32_t u32(size_t offset) {
    uint32_t v;
    std::memcpy(&v, buffer() + offset, 4);
    return v;
  }
  uint32_t at(uint32_t x, uint32_t y) {
    uint32_t v = 0;
    // Pixels start after a 16-byte header of four 32-bit words, and the rows follow each other
    // without padding. On a Kv2 surface 7 wide, pixel (6, 4) lies at 16 + (4 * 7 + 6) * 4 = 152.
    // Coordinates are not checked here.
    std::memcpy(&v, buffer() + 16 + (size_t{y} * width + x) * kBytes, kBytes);
    return v;
  }
  // The pixels that differ from the clear value.
  Points inked() {
    Points found;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        if (at(x, y) != kClear) found.insert({static_cast<int>(x), static_cast<int>(y)});
    return found;
  }
  // Builds the expected points of a rectangle without touching the pixmap. With `filled` false
  // only the border stays: box(2, 1, 5, 4, false) has 20 cells less the 3 by 2 inside, so 14
  // points.
  Points box(int x, int y, int w, int h, bool filled) {
    Points p;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (filled || r == 0 || r == h - 1 || c == 0 || c == w - 1) p.insert({x + c, y + r});
    return p;
  }

  uint32_t width;
  uint32_t height;
  Pixmap pixmap;
};

template <typename Pixmap>
class OsdPixmapTest : public ::testing::Test {};
using PixmapKinds = ::testing::Types<Kv2OsdPixmap, StOsdPixmap>;
TYPED_TEST_SUITE(OsdPixmapTest, PixmapKinds);

TYPED_TEST(OsdPixmapTest, BoardBufferHoldsSizeThenClearedRows) {
  Surface<TypeParam> s(7, 5);
  // The first two header words stay zero; width and height follow at offsets 8 and 12.
  EXPECT_EQ(0u, s.u32(0));
  EXPECT_EQ(0u, s.u32(4));
  EXPECT_EQ(7u, s.u32(8));
  EXPECT_EQ(5u, s.u32(12));
  EXPECT_TRUE(s.inked().empty());
  s.pixmap.setPixel(6, 4, s.kInk);
  EXPECT_EQ(s.kInk, s.at(6, 4));
  s.pixmap.clear();
  EXPECT_TRUE(s.inked().empty());
}

TYPED_TEST(OsdPixmapTest, SetAndGetPixelRefuseEveryPointOutside) {
  Surface<TypeParam> s(6, 4);
  // The cases pair the last valid point (5, 3) with the first invalid column and row, then
  // negative and extreme coordinates that would overflow a careless offset calculation.
  const struct {
    int x, y, result;
  } cases[] = {{0, 0, 0},   {5, 3, 0},   {6, 0, -1},         {0, 4, -1},
               {-1, 0, -1}, {0, -1, -1}, {INT32_MIN, 2, -1}, {2, INT32_MAX, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(c.result, s.pixmap.setPixel(c.x, c.y, s.kInk));
    uint32_t read = 0;
    EXPECT_EQ(c.result, s.pixmap.getPixel(c.x, c.y, &read));
    if (c.result == 0) {
      EXPECT_EQ(s.kInk, read);
    }
  }
  // Shows that refused writes did not land elsewhere: on this 6-wide surface an unchecked (6, 0)
  // would have the same offset as (0, 1).
  EXPECT_EQ((Points{{0, 0}, {5, 3}}), s.inked());
  EXPECT_EQ(0, s.pixmap.setPixelIndexed(1, 1, 5));
  EXPECT_EQ(s.kRed, s.at(1, 1));
}

// A tie is settled by the direction of drawing. Between (0, 0) and (4, 1) the exact height at x =
// 2 is one half: going right the pixel is (2, 1), coming back it is (2, 0). Swapping the end
// points can therefore change the pixels.
TYPED_TEST(OsdPixmapTest, LinesFollowBresenham) {
  const struct {
    int x0, y0, x1, y1;
    Points expected;
  } cases[] = {
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},         {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}}, {2, 5, 2, 2, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
      {1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}}, {3, 3, 3, 3, {{3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    Surface<TypeParam> s(8, 8);
    EXPECT_EQ(0, s.pixmap.drawLine(c.x0, c.y0, c.x1, c.y1, s.kInk));
    EXPECT_EQ(c.expected, s.inked());
  }
}

TYPED_TEST(OsdPixmapTest, LineStopsAtItsFirstPointOutside) {
  Surface<TypeParam> s(8, 8);
  // The points before the edge stay drawn although the call returns -1; there is no rollback.
  EXPECT_EQ(-1, s.pixmap.drawLine(2, 2, -3, 2, s.kInk));
  EXPECT_EQ((Points{{2, 2}, {1, 2}, {0, 2}}), s.inked());
  // Leaving and coming back: nothing is drawn after the first refused point.
  EXPECT_EQ(-1, s.pixmap.drawLine(7, 6, INT32_MAX, 6, s.kInk));
  // The start itself is outside, so nothing is drawn even though columns 0 to 5 of the row are
  // valid.
  EXPECT_EQ(-1, s.pixmap.drawLineIndexed(-1, 0, 5, 0, 5));
  EXPECT_EQ((Points{{2, 2}, {1, 2}, {0, 2}, {7, 6}}), s.inked());
}

TYPED_TEST(OsdPixmapTest, Polylines) {
  Surface<TypeParam> s(8, 8);
  // Fewer than two points make no segment and are refused, closed or not.
  EXPECT_EQ(-1, s.pixmap.drawPolyline({{1, 1}}, s.kInk, true));
  EXPECT_EQ(-1, s.pixmap.drawPolyline({}, s.kInk, false));
  EXPECT_TRUE(s.inked().empty());

  EXPECT_EQ(0, s.pixmap.drawPolyline({{0, 0}, {3, 0}}, s.kInk, true));  // two points: one segment
  EXPECT_EQ((Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}}), s.inked());

  s.pixmap.clear();
  // Closing adds the segment from (2, 2) back to (0, 0), whose only new pixel is (1, 1). The open
  // variant below lacks exactly that one.
  EXPECT_EQ(0, s.pixmap.drawPolylineIndexed({{0, 0}, {2, 0}, {2, 2}}, 5, true));
  EXPECT_EQ((Points{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 1}}), s.inked());
  EXPECT_EQ(s.kRed, s.at(1, 1));

  s.pixmap.clear();
  EXPECT_EQ(0, s.pixmap.drawPolyline({{0, 0}, {2, 0}, {2, 2}}, s.kInk, false));
  EXPECT_EQ((Points{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}), s.inked());
}

TYPED_TEST(OsdPixmapTest, RectanglesFilledAndOutlined) {
  Surface<TypeParam> s(10, 8);
  EXPECT_EQ(0, s.pixmap.fillRect(1, 2, 4, 3, s.kInk, true));
  EXPECT_EQ(s.box(1, 2, 4, 3, true), s.inked());

  s.pixmap.clear();
  EXPECT_EQ(0, s.pixmap.fillRectIndexed(2, 1, 5, 4, 5, false));
  EXPECT_EQ(s.box(2, 1, 5, 4, false), s.inked());
  // The far corner of the outline: 2 + 5 - 1 = 6 and 1 + 4 - 1 = 4.
  EXPECT_EQ(s.kRed, s.at(6, 4));

  s.pixmap.clear();
  // Zero and negative sizes count as success and draw nothing, unlike a corner outside, which
  // returns -1.
  EXPECT_EQ(0, s.pixmap.fillRect(3, 3, 0, 4, s.kInk, true));
  EXPECT_EQ(0, s.pixmap.fillRect(3, 3, -5, -5, s.kInk, true));
  EXPECT_TRUE(s.inked().empty());

  // A corner outside refuses the whole rectangle, whatever reaches inside.
  for (const auto& corner : {std::pair{10, 0}, std::pair{0, 8}, std::pair{-1, 0}, std::pair{0, -2}}) {
    // From (-1, 0) a 5-wide rectangle would cover columns 0 to 3, yet it is refused and not cut.
    EXPECT_EQ(-1, s.pixmap.fillRect(corner.first, corner.second, 5, 5, s.kInk, true));
  }
  EXPECT_TRUE(s.inked().empty());
}

TYPED_TEST(OsdPixmapTest, RectanglePastTheEdgesIsCut) {
  constexpr bool kv2 = std::is_same_v<TypeParam, Kv2OsdPixmap>;
  Surface<TypeParam> s(360, 20);
  // Both kinds draw the part inside, columns 350 to 359, but only Kv2 reports the cut, with -2.
  EXPECT_EQ(kv2 ? -2 : 0, s.pixmap.fillRect(350, 10, 20, 5, s.kInk, true));
  EXPECT_EQ(s.box(350, 10, 10, 5, true), s.inked());

  s.pixmap.clear();
  // Here x plus width exceeds the 32-bit signed range, so the expected points also show that the
  // far edge does not wrap round.
  EXPECT_EQ(kv2 ? -2 : 0, s.pixmap.fillRect(355, 17, INT32_MAX, INT32_MAX, s.kInk, false));
  // Cut sides have no border: only the top row and the left column lie inside.
  Points expected = s.box(355, 17, 5, 1, true);
  // Both strips contain (355, 17); merge keeps the one already in the set.
  expected.merge(s.box(355, 17, 1, 3, true));
  EXPECT_EQ(expected, s.inked());

  s.pixmap.clear();
  EXPECT_EQ(kv2 ? -2 : 0, s.pixmap.clearRect(0, 0, 400, 400));
  EXPECT_TRUE(s.inked().empty());
}

TYPED_TEST(OsdPixmapTest, ClearRectRestoresTransparency) {
  Surface<TypeParam> s(6, 6);
  s.pixmap.fillRect(0, 0, 6, 6, s.kInk, true);
  EXPECT_EQ(0, s.pixmap.clearRect(1, 1, 4, 4));
  // Clearing the inner 4 by 4 leaves a frame one pixel thick, which is what an outline box
  // describes.
  EXPECT_EQ(s.box(0, 0, 6, 6, false), s.inked());
}

TEST(OsdPixmapKinds, ColourTablesAndBufferSizes) {
  Kv2OsdPixmap kv2(3, 1);
  StOsdPixmap st(3, 1);
  const uint32_t kv2Colours[] = {0x80466080, 0x807D6080, 0x80B46080, 0x80EB6080, 0x6D3060B8,
                                 0x5A5160EF, 0xEF28606D, 0x80106080, 0x00008000};
  // Index 8 is the transparent clear value, and 9, past the table, must fall back to it on both
  // kinds.
  for (int index = 0; index <= 9; ++index) {
    SCOPED_TRACE(index);
    kv2.setPixelIndexed(0, 0, index);
    st.setPixelIndexed(0, 0, index);
    uint32_t a = 0, b = 0;
    kv2.getPixel(0, 0, &a);
    st.getPixel(0, 0, &b);
    EXPECT_EQ(kv2Colours[index < 9 ? index : 8], a);
    EXPECT_EQ(static_cast<uint32_t>(index < 9 ? index : 8), b);
  }
  // Kv2's buffer is zeroed, the 4 bytes after the pixels included.
  const uint8_t* tail = kv2.getBoardBuffer() + 16 + 3 * 4;
  EXPECT_EQ(0, tail[0] | tail[1] | tail[2] | tail[3]);
}

}  // namespace
