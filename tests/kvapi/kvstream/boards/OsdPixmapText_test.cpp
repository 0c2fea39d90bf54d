// OsdPixmapText_test.cpp - fonts and text of the pixmaps: finding the font in the Windows fonts
// folder, failures of missing and broken files, glyphs rasterised in place and colour, alignment,
// text boxes, and cutting at the pixmap's edges.
//
// The font is DejaVu Sans from Debian's fonts-dejavu-core, copied as "arial.ttf" into the fonts
// folder of a per-test Windows directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kvapi/kvstream/boards/Kv2OsdPixmap.h"
#include "kvapi/kvstream/boards/StOsdPixmap.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_hooks.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"

namespace {

constexpr const char* kFontSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kKvClear = 0x00008000;
constexpr uint32_t kKvBlack = 0x80106080;
constexpr uint32_t kKvWhite = 0x80EB6080;
constexpr uint32_t kKvBlue = 0xEF28606D;

// The columns and rows that hold pixels other than `clearValue`.
struct Extent {
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN, count = 0;
};

Extent extentOf(OsdPixmap& pixmap, int width, int height, uint32_t clearValue, uint32_t ignored = 0xFFFFFFFFu) {
  Extent e;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t v = 0;
      pixmap.getPixel(x, y, &v);
      if (v == clearValue || v == ignored) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
      ++e.count;
    }
  return e;
}

class OsdPixmapTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kFontSource))
      GTEST_SKIP() << "needs the Debian package fonts-dejavu-core (" << kFontSource << ")";
    dir = std::filesystem::temp_directory_path() / ("osd-text-" + std::to_string(std::random_device{}()));
    fonts = dir / "root" / "C" / "WINNT" / "fonts";
    std::filesystem::create_directories(fonts);
    std::filesystem::copy_file(kFontSource, fonts / "arial.ttf");
    kvtest::resetRegistry((dir / "registry").string());
    root.emplace("KV_ROOT", (dir / "root").c_str());
  }
  void TearDown() override {
    if (dir.empty()) return;
    root.reset();
    kvtest::resetRegistry("");
    std::filesystem::remove_all(dir);
  }

  // Configures the Windows directory as `path` (ASCII).
  void setWindowsDirectory(const std::string& path) {
    HKEY key = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Platform\\Files", 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const std::u16string text(path.begin(), path.end());
    EXPECT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key, u"WindowsDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)));
    RegCloseKey(key);
  }

  std::filesystem::path dir;
  std::filesystem::path fonts;
  std::optional<ScopedEnv> root;
};

TEST_F(OsdPixmapTextTest, SetFontFindsTheFontInTheWindowsFontsFolderOnce) {
  Kv2OsdPixmap pixmap(64, 32);
  ASSERT_EQ(0, pixmap.setFont("arial.ttf"));
  // The same name again does not reopen the file, which is gone by now.
  std::filesystem::remove(fonts / "arial.ttf");
  EXPECT_EQ(0, pixmap.setFont("arial.ttf"));
  int32_t minX, maxX, top, bottom;
  EXPECT_EQ(0, pixmap.measureText("Hi", 4, 20, 16, &minX, &maxX, &top, &bottom));
  // Another name is opened, and its failure leaves no font.
  EXPECT_NE(0, pixmap.setFont("missing.ttf"));
  EXPECT_EQ(-1, pixmap.measureText("Hi", 4, 20, 16, &minX, &maxX, &top, &bottom));
}

TEST_F(OsdPixmapTextTest, SetFontAddsNoSecondSeparatorAfterTheWindowsDirectory) {
  const auto other = dir / "windows";
  std::filesystem::create_directories(other / "fonts");
  std::filesystem::copy_file(kFontSource, other / "fonts" / "face.ttf");
  setWindowsDirectory(other.string() + "/");
  StOsdPixmap pixmap(16, 16);
  EXPECT_EQ(0, pixmap.setFont("face.ttf"));
  EXPECT_NE(0, pixmap.setFont("arial.ttf"));  // only in the default directory
}

TEST_F(OsdPixmapTextTest, MissingAndBrokenFontsFailAndAreLogged) {
  {
    std::ofstream broken(fonts / "broken.ttf", std::ios::binary);
    broken << "this is not a font file at all, only some text of a few dozen bytes";
  }
  const struct {
    const char* name;
    int error;
  } cases[] = {{"missing.ttf", 1}, {"broken.ttf", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture capture;
    StOsdPixmap pixmap(32, 16);
    pixmap.clear();
    EXPECT_EQ(c.error, pixmap.setFont(c.name));
    const std::string expected = "OsdPixmap::loadFont: FT_New_Face failed with iError: " + std::to_string(c.error);
    const auto lines = capture->linesContaining(expected);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(11, lines[0].level);
    EXPECT_EQ(-1, pixmap.drawText("A", 2, 12, 10, 3, 0, 0));
    EXPECT_EQ(-1, pixmap.drawTextBox("A", 2, 12, 10, 3, 1, 1, 1, 0, 0));
    EXPECT_EQ(0, pixmap.drawText("", 2, 12, 10, 3, 0, 0));
    EXPECT_EQ(0, extentOf(pixmap, 32, 16, 8).count);
    // The failed name is not remembered: the good file loads afterwards.
    EXPECT_EQ(0, pixmap.setFont("arial.ttf"));
  }
}

TEST_F(OsdPixmapTextTest, TextIsShadedInItsColourAndOutlinedWhereMeasured) {
  Kv2OsdPixmap pixmap(80, 40);
  pixmap.clear();
  ASSERT_EQ(0, pixmap.setFont("arial.ttf"));
  int32_t minX, maxX, top, bottom;
  ASSERT_EQ(0, pixmap.measureText("HH", 10, 30, 20, &minX, &maxX, &top, &bottom));
  EXPECT_NEAR(10, minX, 2);  // the first glyph's left bearing
  EXPECT_GT(maxX, 30);       // two glyphs of about 15 pixels
  EXPECT_LT(top, 30 - 14);
  EXPECT_GT(bottom, 30);

  ASSERT_EQ(0, pixmap.drawTextIndexed("HH", 10, 30, 20, 6, 0, 3));  // align code 3: no vertical offset
  int shaded = 0;
  uint32_t brightest = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      uint32_t v = 0;
      pixmap.getPixel(x, y, &v);
      if (v == kKvClear || v == kKvBlack) continue;
      // Blue with its Y scaled by the coverage, inside the measured extent moved so that its left
      // edge lies on x, on the rows above the baseline.
      EXPECT_EQ(kKvBlue & 0xFF00FFFFu, v & 0xFF00FFFFu) << x << "," << y;
      EXPECT_LE((v >> 16) & 0xFF, 0x28u);
      EXPECT_GE(x, 10);
      EXPECT_LE(x, 10 + maxX - minX);
      EXPECT_GT(y, top);
      EXPECT_LT(y, 30);
      brightest = std::max(brightest, (v >> 16) & 0xFF);
      ++shaded;
    }
  EXPECT_GT(shaded, 60);
  // The stems are solid: full coverage gives Y = 40 * 255 / 256 = 39.
  EXPECT_EQ(39u, brightest);
}

TEST_F(OsdPixmapTextTest, AlignmentCodesPlaceTheTextOnTheAnchor) {
  const struct { int alignX, alignY; } cases[] = {{0, 0}, {1, 1}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alignX << "," << c.alignY);
    Kv2OsdPixmap pixmap(120, 60);
    pixmap.clear();
    ASSERT_EQ(0, pixmap.setFont("arial.ttf"));
    ASSERT_EQ(0, pixmap.drawText("MW", 60, 30, 20, kKvWhite, c.alignX, c.alignY));
    const Extent e = extentOf(pixmap, 120, 60, kKvClear, kKvBlack);
    ASSERT_GT(e.count, 0);
    switch (c.alignX) {
      case 0: EXPECT_NEAR(60, e.left, 3); break;
      case 1: EXPECT_NEAR(60, (e.left + e.right) / 2, 2); break;
      case 2:
        EXPECT_NEAR(60, e.right, 2);
        EXPECT_LE(e.right, 60);
        break;
    }
    switch (c.alignY) {
      case 0:
        EXPECT_GE(e.top, 30);
        EXPECT_LE(e.top, 36);
        break;  // the ascender line sits on y
      case 1: EXPECT_NEAR(30, (e.top + e.bottom) / 2, 5); break;
      case 2:
        EXPECT_LE(e.bottom, 30);
        EXPECT_GE(e.bottom, 24);
        break;  // the descender line sits on y
    }
  }
}

TEST_F(OsdPixmapTextTest, TextBoxFillsTheWidenedBoxWithTheBlendedBackground) {
  const struct {
    int transparency;
    uint8_t blend;
  } cases[] = {{50, 0x20}, {90, 0x80}, {0, 0x60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transparency);
    Kv2OsdPixmap pixmap(100, 50);
    pixmap.clear();
    ASSERT_EQ(0, pixmap.setFont("arial.ttf"));
    int32_t minX, maxX, top, bottom;
    ASSERT_EQ(0, pixmap.measureText("Ab", 10, 8, 16, &minX, &maxX, &top, &bottom));
    ASSERT_EQ(0, pixmap.drawTextBoxTwoColours("Ab", 10, 8, 16, 3, 6, 3, 2, 0, 0, c.transparency));
    const uint32_t background = (kKvBlue & ~0xFF00u) | (uint32_t{c.blend} << 8);
    const int width = maxX - minX + 1 + 2 * 3, height = bottom - top + 1 + 2 * 2;
    uint32_t v = 0;
    for (const auto& corner : {std::pair{10, 8}, std::pair{10 + width - 1, 8}, std::pair{10, 8 + height - 1},
                               std::pair{10 + width - 1, 8 + height - 1}}) {
      pixmap.getPixel(corner.first, corner.second, &v);
      EXPECT_EQ(background, v) << corner.first << "," << corner.second;
    }
    const Extent e = extentOf(pixmap, 100, 50, kKvClear);
    EXPECT_EQ(10, e.left);
    EXPECT_EQ(8, e.top);
    EXPECT_EQ(10 + width - 1, e.right);
    EXPECT_EQ(8 + height - 1, e.bottom);

    // Clearing the same box leaves nothing.
    ASSERT_EQ(0, pixmap.clearTextBox("Ab", 10, 8, 16, 3, 2, 0, 0));
    EXPECT_EQ(0, extentOf(pixmap, 100, 50, kKvClear).count);
  }
}

TEST_F(OsdPixmapTextTest, CheckerboardBackgroundOnTheFourChannelPixmap) {
  StOsdPixmap pixmap(100, 50);
  pixmap.clear();
  ASSERT_EQ(0, pixmap.setFont("arial.ttf"));
  ASSERT_EQ(0, pixmap.drawTextBoxTwoColours("Ab", 10, 8, 16, 3, 1, 4, 4, 0, 0, 50));
  uint8_t row0[4], row1[4];
  for (int i = 0; i < 4; ++i) {
    pixmap.getPixel(10 + i, 8, &row0[i]);
    pixmap.getPixel(10 + i, 9, &row1[i]);
  }
  EXPECT_EQ((std::vector<int>{1, 8, 1, 8}), (std::vector<int>{row0[0], row0[1], row0[2], row0[3]}));
  EXPECT_EQ((std::vector<int>{8, 1, 8, 1}), (std::vector<int>{row1[0], row1[1], row1[2], row1[3]}));
  // White glyphs on the grey ramp: some pixel of full coverage is white.
  bool white = false;
  for (int y = 8; y < 50 && !white; ++y)
    for (int x = 10; x < 100 && !white; ++x) {
      uint8_t v = 0;
      pixmap.getPixel(x, y, &v);
      white = v == 3;
    }
  EXPECT_TRUE(white);
}

TEST_F(OsdPixmapTextTest, TextPastTheEdgesIsCutAndWritesNothingOutside) {
  for (const auto& anchor : {std::pair{-12, 10}, std::pair{10, 4}, std::pair{14, 30}, std::pair{-3, -3}}) {
    SCOPED_TRACE(testing::Message() << anchor.first << "," << anchor.second);
    Kv2OsdPixmap kv2(20, 14);
    StOsdPixmap st(20, 14);
    kv2.clear();
    st.clear();
    st.getBoardBuffer()[16 + 20 * 14] = 0xA5;
    ASSERT_EQ(0, kv2.setFont("arial.ttf"));
    ASSERT_EQ(0, st.setFont("arial.ttf"));
    EXPECT_EQ(0, kv2.drawText("WM", anchor.first, anchor.second, 24, kKvWhite, 0, 3));
    EXPECT_EQ(0, kv2.drawTextBox("WM", anchor.first, anchor.second, 24, kKvWhite, kKvBlue, 2, 2, 0, 3));
    EXPECT_EQ(0, st.drawTextBoxTwoColours("WM", anchor.first, anchor.second, 24, 6, 1, 2, 2, 1, 1, 0));
    EXPECT_EQ(0, st.drawTextIndexed("WM", anchor.first, anchor.second, 24, 5, 2, 2));
    const uint8_t* tail = kv2.getBoardBuffer() + 16 + 20 * 14 * 4;
    EXPECT_EQ(0, tail[0] | tail[1] | tail[2] | tail[3]);
    EXPECT_EQ(0xA5, st.getBoardBuffer()[16 + 20 * 14]);
  }
  // A box centred so near the left edge that it would start left of it starts at column 0.
  Kv2OsdPixmap pixmap(40, 30);
  pixmap.clear();
  ASSERT_EQ(0, pixmap.setFont("arial.ttf"));
  ASSERT_EQ(0, pixmap.drawTextBox("i", 2, 20, 16, kKvWhite, kKvBlue, 6, 1, 1, 2));
  uint32_t v = 0;
  pixmap.getPixel(0, 15, &v);
  EXPECT_EQ(kKvBlue, v);
}

}  // namespace
