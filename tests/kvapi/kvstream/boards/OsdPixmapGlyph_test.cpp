// OsdPixmapGlyph_test.cpp - glyph blits of both pixmap kinds from hand-made coverage bitmaps:
// outlines, shading, two-colour blending and cutting at the pixmap's edges.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvstream/boards/StOsdPixmap.h"

namespace {

using Pixels = std::map<std::pair<int, int>, uint32_t>;

// The pixels that differ from the clear value, with their values.
Pixels inked(OsdPixmap& pixmap, int width, int height, uint32_t clearValue) {
  // Whole maps are compared, so a stray pixel fails a test just as a missing one does.
  Pixels found;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t v = 0;
      pixmap.getPixel(x, y, &v);
      // A pixel painted with exactly the clear value can't be told from an untouched one.
      if (v != clearValue) found[{x, y}] = v;
    }
  return found;
}

// Read as Cb, Y, blend, Cr: the clear value has blend 0x80, fully transparent, while black and
// white share the opaque blend 0x60 and differ only in Y, 16 against 235.
constexpr uint32_t kKvClear = 0x00008000;
constexpr uint32_t kKvBlack = 0x80106080;
constexpr uint32_t kKvWhite = 0x80EB6080;

TEST(Kv2OsdPixmapGlyph, ShadesCoverageAndOutlinesInBlack) {
  Kv2OsdPixmap pixmap(12, 12);
  pixmap.clear();
  const uint8_t coverage[] = {0, 0, 0, 0, 128, 0, 0, 0, 0};
  pixmap.drawGlyph(coverage, 3, 5, 5, 3, 3, kKvWhite);
  // Coverage scales only the brightness: 235 * 128 / 256 is 117, or 0x75. The four direct
  // neighbours turn black; the diagonal ones stay clear.
  const Pixels expected = {{{6, 6}, 0x80756080},  // Y 235 * 128 / 256
                           {{7, 6}, kKvBlack},
                           {{5, 6}, kKvBlack},
                           {{6, 7}, kKvBlack},
                           {{6, 5}, kKvBlack}};
  EXPECT_EQ(expected, inked(pixmap, 12, 12, kKvClear));
}

TEST(Kv2OsdPixmapGlyph, OutlineReachesPastTheBoxAndIsCutAtThePixmapEdges) {
  Kv2OsdPixmap pixmap(12, 12);
  pixmap.clear();
  const uint8_t column[] = {255, 255};  // one column, two rows, at the top-left corner
  pixmap.drawGlyph(column, 1, 0, 0, 1, 2, kKvWhite);
  Pixels expected = {
      {{0, 0}, 0x80EA6080}, {{0, 1}, 0x80EA6080}, {{1, 0}, kKvBlack}, {{1, 1}, kKvBlack}, {{0, 2}, kKvBlack}};
  EXPECT_EQ(expected, inked(pixmap, 12, 12, kKvClear));

  pixmap.clear();
  const std::vector<uint8_t> solid(9, 255);
  pixmap.drawGlyph(solid.data(), 3, 10, 10, 3, 3, kKvWhite);  // reaches past the bottom-right corner
  expected = {{{10, 10}, 0x80EA6080}, {{11, 10}, 0x80EA6080}, {{10, 11}, 0x80EA6080}, {{11, 11}, 0x80EA6080},
              {{9, 10}, kKvBlack},    {{9, 11}, kKvBlack},    {{10, 9}, kKvBlack},    {{11, 9}, kKvBlack}};
  EXPECT_EQ(expected, inked(pixmap, 12, 12, kKvClear));
  // Pixels start at byte 16 with four bytes each, so this points just behind the last one; the cut
  // glyph must not have written there.
  const uint8_t* tail = pixmap.getBoardBuffer() + 16 + 12 * 12 * 4;
  EXPECT_EQ(0, tail[0] | tail[1] | tail[2] | tail[3]);
}

TEST(Kv2OsdPixmapGlyph, TwoColoursInterpolateChannelsAndTransparency) {
  const struct {
    uint32_t fg, bg;
    uint8_t k;
    uint32_t expected;
  } cases[] = {
      {kKvWhite, kKvClear, 0, 0x00008000},    // the background, 100 % transparent
      {kKvWhite, kKvClear, 128, 0x40752040},  // half way: 50 % transparent
      {kKvWhite, kKvClear, 255, 0x7FEA607F},  // 1 % transparent counts as opaque
      {kKvBlack, kKvWhite, 128, 0x807E6080},  // Y 235 + trunc(-219 * 128 / 256) = 126
      {0x80EB4080, 0x80106080, 255, 0x80EA4080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.fg << " " << c.bg << " " << int{c.k});
    Kv2OsdPixmap pixmap(4, 4);
    pixmap.clear();
    const uint8_t coverage[] = {c.k, c.k};
    pixmap.drawGlyphTwoColours(coverage, 2, 1, 1, 2, 1, c.fg, c.bg);
    uint32_t v = 0;
    pixmap.getPixel(2, 1, &v);
    EXPECT_EQ(c.expected, v);
    pixmap.getPixel(1, 1, &v);
    EXPECT_EQ(c.expected, v);
    // Two inked pixels and no more: this way of drawing adds no outline. With k = 0 the result
    // equals the clear value, so nothing is counted.
    EXPECT_EQ(c.expected == kKvClear ? 0u : 2u, inked(pixmap, 4, 4, kKvClear).size());
  }
}

TEST(Kv2OsdPixmapGlyph, BlendBytesOfTransparencies) {
  const struct {
    int percent;
    // Percentages go to the nearest of 0, 25, 50, 75 and 100, so the blend changes between 12 and
    // 13 and between 87 and 88. A negative value counts as 0.
    uint8_t blend;
  } cases[] = {{0, 0x60},  {12, 0x60}, {13, 0x40}, {37, 0x40}, {50, 0x20}, {62, 0x20},
               {75, 0x00}, {87, 0x00}, {88, 0x80}, {90, 0x80}, {-5, 0x60}};
  for (const auto& c : cases) EXPECT_EQ(c.blend, Kv2OsdPixmap::blendOf(c.percent)) << c.percent;
  // Bit 7 alone means fully transparent, whatever the low bits hold.
  EXPECT_EQ(100, Kv2OsdPixmap::transparencyOf(0x81));
  EXPECT_EQ(0, Kv2OsdPixmap::transparencyOf(0x60));
}

TEST(StOsdPixmapGlyph, WhiteAndRedAreOutlinedOnTheirRamps) {
  StOsdPixmap pixmap(10, 6);
  pixmap.clear();
  // One value for each step of the white ramp; these give coverage / 64, that is 3, 2, 1 and 0.
  // Even coverage 10 is painted and outlined, as it isn't zero.
  const uint8_t white[] = {255, 130, 64, 10};
  pixmap.drawGlyph(white, 4, 2, 2, 4, 1, StOsdPixmap::kWhite);
  Pixels expected = {{{2, 2}, 3}, {{3, 2}, 2}, {{4, 2}, 1}, {{5, 2}, 0}, {{1, 2}, 7}, {{6, 2}, 7}};
  for (int x = 2; x <= 5; ++x) expected[{x, 1}] = expected[{x, 3}] = 7;
  EXPECT_EQ(expected, inked(pixmap, 10, 6, 8));

  pixmap.clear();
  // Red has two steps, with the border between 200 and 201. Pixel (5, 2) stays clear because its
  // left neighbour has no coverage.
  const uint8_t red[] = {201, 200, 0, 0};
  pixmap.drawGlyph(red, 4, 2, 2, 4, 1, StOsdPixmap::kRed);
  expected = {{{2, 2}, 5}, {{3, 2}, 4}, {{4, 2}, 7}, {{1, 2}, 7}};
  for (int x = 2; x <= 3; ++x) expected[{x, 1}] = expected[{x, 3}] = 7;
  EXPECT_EQ(expected, inked(pixmap, 10, 6, 8));
}

TEST(StOsdPixmapGlyph, OtherColoursPaintOnlySolidCoverage) {
  StOsdPixmap pixmap(10, 6);
  pixmap.clear();
  // Colours without a ramp need a coverage of at least 200: 199 is left clear here, and takes the
  // background colour in the two-colour call below.
  const uint8_t coverage[] = {255, 199, 200};
  pixmap.drawGlyph(coverage, 3, 0, 0, 3, 1, 6);
  EXPECT_EQ((Pixels{{{0, 0}, 6}, {{2, 0}, 6}}), inked(pixmap, 10, 6, 8));

  pixmap.clear();
  pixmap.drawGlyphTwoColours(coverage, 3, 0, 0, 3, 1, 6, 1);
  EXPECT_EQ((Pixels{{{0, 0}, 6}, {{1, 0}, 1}, {{2, 0}, 6}}), inked(pixmap, 10, 6, 8));

  // White keeps its outline and leaves the background unpainted.
  pixmap.clear();
  const uint8_t dot[] = {255, 0, 0};
  pixmap.drawGlyphTwoColours(dot, 3, 4, 4, 3, 1, StOsdPixmap::kWhite, 1);
  EXPECT_EQ((Pixels{{{4, 4}, 3}, {{5, 4}, 7}, {{3, 4}, 7}, {{4, 3}, 7}, {{4, 5}, 7}}), inked(pixmap, 10, 6, 8));
}

TEST(StOsdPixmapGlyph, GlyphAtTheEdgesWritesOnlyInside) {
  StOsdPixmap pixmap(4, 3);
  pixmap.clear();
  // The 4 by 3 pixmap has one byte per pixel, so 12 bytes follow the first 16, and this marker
  // sits right behind them.
  pixmap.getBoardBuffer()[16 + 12] = 0x5A;  // the byte after the pixels
  const std::vector<uint8_t> solid(25, 255);
  // The box covers columns and rows -2 to 2, of which only those from 0 on may be written.
  pixmap.drawGlyphTwoColours(solid.data(), 5, -2, -2, 5, 5, 6, 1);
  pixmap.drawGlyph(solid.data(), 5, 2, 1, 5, 5, StOsdPixmap::kWhite);
  EXPECT_EQ(0x5A, pixmap.getBoardBuffer()[16 + 12]);
  const Pixels inside = inked(pixmap, 4, 3, 8);
  EXPECT_EQ(6u, inside.at({0, 0}));
  EXPECT_EQ(3u, inside.at({3, 2}));
  // Colour 6 was painted here first, so the outline of a later glyph replaces what it lies on.
  EXPECT_EQ(7u, inside.at({1, 1}));  // left of the white glyph's first column
}

}  // namespace
