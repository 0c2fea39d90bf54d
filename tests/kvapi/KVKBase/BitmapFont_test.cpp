// Built-in font: lookups, the table's shape rules, and text read back pixel by pixel from the
// three painters.
#include "kvapi/KVKBase/BitmapFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The set columns of each row of a glyph.
std::vector<std::set<int>> setColumns(const BuiltinGlyph* glyph) {
  // The result has one set per glyph row, empty for a blank row, so it can be indexed by row
  // number without checks up to kBuiltinGlyphRows.
  std::vector<std::set<int>> rows(kBuiltinGlyphRows);
  for (int r = 0; r < kBuiltinGlyphRows; ++r)
    for (int c = 0; c < glyph->width; ++c)
      if (glyph->rows[r][c] == '*') rows[r].insert(c);
  return rows;
}

TEST(BitmapFont, TableKeepsItsShapeRules) {
  std::set<int> codes;
  for (const BuiltinGlyph& glyph : BuiltinFont) {
    SCOPED_TRACE(int(glyph.code));
    // The second member of insert's result is false when the code is already there, so two glyphs
    // with one code are reported.
    EXPECT_TRUE(codes.insert(glyph.code).second) << "duplicate code";
    EXPECT_GE(glyph.width, 1);
    EXPECT_LE(glyph.width, 7);
    for (const char* row : glyph.rows) {
      // Code that reads a glyph indexes each row up to its width, as setColumns does, so a shorter
      // string would be read past its end.
      EXPECT_EQ(glyph.width, std::strlen(row));
      EXPECT_EQ(std::strspn(row, " *"), std::strlen(row));
    }
  }
  // All printable ASCII characters from space to tilde are required, and the next line adds six
  // letters outside ASCII by their single-byte codes.
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(1u, codes.count(c)) << c;
  for (int c : {0xE6, 0xF8, 0xE5, 0xC6, 0xD8, 0xC5}) EXPECT_EQ(1u, codes.count(c)) << c;
}

TEST(BitmapFont, LooksUpGlyphs) {
  const struct {
    char character;
    uint8_t code;
    int width;
  } cases[] = {{'a', 'a', 6}, {'\t', ' ', 4}, {'\x80', '*', 6}, {'\0', '*', 6},    {'\xE6', 0xE6, 6},
               {'W', 'W', 7}, {'I', 'I', 3},  {'|', '|', 1},    {'\xC6', 0xC6, 7}, {'~', '~', 5}};
  for (const auto& c : cases) {
    const BuiltinGlyph* glyph = findGlyph(c.character);
    ASSERT_NE(nullptr, glyph);
    EXPECT_EQ(c.code, glyph->code) << int(static_cast<uint8_t>(c.character));
    EXPECT_EQ(c.width, glyphWidth(glyph)) << int(static_cast<uint8_t>(c.character));
  }
}

TEST(BitmapFont, GivenGlyphsHaveTheirPixels) {
  using Rows = std::vector<std::set<int>>;
  // Row 8 is the last used by "A" and "0", while "g" goes on through rows 9 and 10, which are kept
  // for parts below the baseline.
  const struct {
    char character;
    Rows rows;
  } cases[] = {{'a', {{}, {}, {}, {1, 2, 3, 4}, {5}, {1, 2, 3, 4, 5}, {0, 5}, {0, 4, 5}, {1, 2, 3, 5}, {}, {}}},
               {'g', {{}, {}, {}, {1, 2, 3, 5}, {0, 4}, {0, 4}, {1, 2, 3}, {0}, {1, 2, 3, 4}, {0, 5}, {1, 2, 3, 4}}},
               {'A', {{2, 3}, {1, 4}, {0, 5}, {0, 5}, {0, 5}, {0, 1, 2, 3, 4, 5}, {0, 5}, {0, 5}, {0, 5}, {}, {}}},
               {'0', {{2}, {1, 3}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {1, 3}, {2}, {}, {}}},
               {'*', {{}, {}, {}, {1, 4}, {2, 3}, {0, 1, 2, 3, 4, 5}, {2, 3}, {1, 4}, {}, {}, {}}},
               {'.', {{}, {}, {}, {}, {}, {}, {}, {0, 1}, {0, 1}, {}, {}}},
               {'|', {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {}, {}}},
               {' ', Rows(kBuiltinGlyphRows)}};
  for (const auto& c : cases) EXPECT_EQ(c.rows, setColumns(findGlyph(c.character))) << c.character;
}

// A picture of 2-byte pixels read back as the set of painted (x, y).
TEST(BitmapFont, Text16ReadsBackPixelByPixel) {
  const int32_t pitch = 40, rows = 14;
  // The filling 0x11 differs from both painted bytes, 255 and 0, so a pixel that was wrongly
  // painted or left out can be told from its surroundings.
  std::vector<uint8_t> picture(2 * pitch * rows, 0x11);
  // The return value is the total advance: each letter is 6 wide with 2 columns of spacing, so 2 x
  // 8 = 16. Empty text advances by 0.
  EXPECT_EQ(16, drawText16("ab", 0, 1, picture.data(), pitch));
  EXPECT_EQ(0, drawText16("", 0, 1, picture.data(), pitch));
  const auto a = setColumns(findGlyph('a')), b = setColumns(findGlyph('b'));
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < pitch; ++x) {
      const int r = y - 1;
      // The text starts at row 1, so r is the glyph row. The range test on r has to come first,
      // because it protects the a[r] and b[r] lookups. The second letter begins at x = 8.
      const bool set =
          r >= 0 && r < kBuiltinGlyphRows && ((x < 6 && a[r].count(x)) || (x >= 8 && x < 14 && b[r].count(x - 8)));
      const uint8_t* pixel = &picture[2 * (y * pitch + x)];
      ASSERT_EQ(set ? 255 : 0x11, pixel[0]) << x << "," << y;
      ASSERT_EQ(set ? 0 : 0x11, pixel[1]) << x << "," << y;
    }
  std::vector<uint8_t> formatted(picture.size(), 0x11), direct(picture.size(), 0x11);
  // The formatting form takes the picture first and the text last, unlike drawText16, so arguments
  // can't be moved between the two unchanged.
  drawText16f(formatted.data(), 2, 1, pitch, "%d%s", 4, "b");
  drawText16("4b", 2, 1, direct.data(), pitch);
  EXPECT_EQ(direct, formatted);
}

// The "|" glyph (one column, rows 0..8) at an odd x starts at the even pixel before it and paints
// that pixel's luma and the next one's, with the pair's chroma.
TEST(BitmapFont, PackedYCbCrStartsAtTheEvenPixel) {
  const int32_t pitch = 8;
  std::vector<uint8_t> picture(2 * pitch * 12, 0);
  // A single glyph returns its bare width, 1, without the spacing that the text functions add.
  // Column 3 moves to pixel 2, which begins at byte 4.
  EXPECT_EQ(1, drawGlyphYuy2(findGlyph('|'), 3, 0, picture.data(), pitch, 200, 90, 240));
  for (int32_t y = 0; y < 12; ++y) {
    const uint8_t* row = &picture[2 * pitch * y];
    const std::vector<uint8_t> want = y < 9
                                          ? std::vector<uint8_t>{0, 0, 0, 0, 200, 90, 200, 240, 0, 0, 0, 0, 0, 0, 0, 0}
                                          : std::vector<uint8_t>(16, 0);
    EXPECT_EQ(want, std::vector<uint8_t>(row, row + 16)) << "row " << y;
  }
  // An odd column swaps the chroma bytes it writes: "." has columns 0 and 1 set.
  std::vector<uint8_t> dot(2 * pitch * 12, 0);
  // Column 0 writes bytes 0 to 3 and column 1 bytes 2 to 5. Swapping for the odd column keeps Cr,
  // 240, in byte 3 and puts Cb, 90, in byte 5.
  drawGlyphYuy2(findGlyph('.'), 0, 0, dot.data(), pitch, 200, 90, 240);
  const uint8_t* row7 = &dot[2 * pitch * 7];
  EXPECT_EQ((std::vector<uint8_t>{200, 90, 200, 240, 200, 90, 0, 0}), std::vector<uint8_t>(row7, row7 + 8));
  std::vector<uint8_t> text(2 * pitch * 12, 0), formatted(text.size(), 0);
  // Text asked for at x = 1 starts at pixel 0, so it must equal the glyph drawn at 0. The advance
  // is the width 2 plus 2.
  EXPECT_EQ(4, drawTextYuy2(".", 1, 0, text.data(), pitch, 200, 90, 240));
  drawTextYuy2f(formatted.data(), 1, 0, pitch, 200, 90, 240, "%s", ".");
  EXPECT_EQ(dot, text);
  EXPECT_EQ(text, formatted);
}

// A glyph with a star in its last column paints one luma sample past its width.
TEST(BitmapFont, PlanarPaintsLumaPairsAndHalfChroma) {
  const int32_t width = 16, rows = 12;
  std::vector<uint8_t> luma(width * rows, 0), cb(width / 2 * rows, 0), cr(width / 2 * rows, 0);
  EXPECT_EQ(7, drawTextPlanar("-", 3, 0, luma.data(), cb.data(), cr.data(), width, width / 2, width / 2, 180, 60, 70));
  // "-" is five set columns on row 4: luma 3..8, chroma samples 1..3.
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // The set columns are 3 to 7, and each also paints the next luma sample, so luma ends at 8.
      // Chroma columns are x / 2, from 3 / 2 = 1 to 7 / 2 = 3.
      const bool lit = y == 4 && x >= 3 && x <= 8;
      ASSERT_EQ(lit ? 180 : 0, luma[y * width + x]) << x << "," << y;
      if (x < width / 2) {
        const bool chroma = y == 4 && x >= 1 && x <= 3;
        ASSERT_EQ(chroma ? 60 : 0, cb[y * width / 2 + x]) << x << "," << y;
        ASSERT_EQ(chroma ? 70 : 0, cr[y * width / 2 + x]) << x << "," << y;
      }
    }
  std::vector<uint8_t> luma2(luma.size(), 0), cb2(cb.size(), 0), cr2(cr.size(), 0);
  // The picture planes come before the position here, while drawTextPlanar takes the text and
  // position first; equal output shows that both orders reach the same painter.
  drawTextPlanarf(luma2.data(), cb2.data(), cr2.data(), 3, 0, width, width / 2, width / 2, 180, 60, 70, "%c", '-');
  EXPECT_EQ(luma, luma2);
  EXPECT_EQ(cb, cb2);
}

}  // namespace
