// Tests of fonts and text output: the block font's extents and ink, the font's selection and
// record, colours and modes, and MulDiv.
#include "platform/gdi/text.h"

#include "platform/gdi/pixel.h"
#include "tests/support/GdiTest.h"

namespace {

// Drawing goes to a 64 by 32 bitmap in a memory context, so pixels can be read back without a
// window.
class TextTest : public GdiTest {
 protected:
  void SetUp() override {
    GdiTest::SetUp();
    memory = CreateCompatibleDC(0);
    bitmap = CreateCompatibleBitmap(memory, 64, 32);
    previous = SelectObject(memory, bitmap);
  }
  void TearDown() override {
    // The bitmap leaves the context before it is deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    GdiTest::TearDown();
  }
  HDC memory = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ previous = 0;
};

TEST_F(TextTest, MeasuresAndDrawsWithTheSelectedFont) {
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(memory, u"abc", 3, &size));
  // Three cells of 8 pixels, half the font height of 16, make 24.
  EXPECT_EQ(24, size.cx);
  EXPECT_EQ(16, size.cy);

  LOGFONTW logfont{};
  ASSERT_EQ(static_cast<int>(sizeof logfont), GetObjectW(GetCurrentObject(memory, OBJ_FONT), sizeof logfont, &logfont));
  EXPECT_EQ(16, logfont.lfHeight);
  // A negative height is measured by its magnitude, so the text comes out 10 pixels high.
  logfont.lfHeight = -10;
  logfont.lfWeight = FW_BOLD;
  const HFONT font = CreateFontIndirectW(&logfont);
  const HGDIOBJ stock = SelectObject(memory, font);
  EXPECT_EQ(font, GetCurrentObject(memory, OBJ_FONT));
  ASSERT_TRUE(GetTextExtentPoint32W(memory, u"ab", 2, &size));
  EXPECT_EQ(12, size.cx);  // 10 / 2 + 1 for bold
  EXPECT_EQ(10, size.cy);
  // The font is deselected before it is deleted; after that GetObjectW returns 0 for its handle.
  SelectObject(memory, stock);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(0, GetObjectW(font, sizeof logfont, &logfont));
}

TEST_F(TextTest, PaintsBackgroundAndInkInTheContextColours) {
  SetTextColor(memory, RGB(0, 255, 0));
  EXPECT_EQ(RGB(255, 255, 255), SetBkColor(memory, RGB(0, 0, 255)));
  // Cells are 8 wide from x = 2: "a" covers 2 to 9, the space 10 to 17 and "b" 18 to 25, so x = 30
  // lies outside.
  ASSERT_TRUE(TextOutW(memory, 2, 1, u"a b", 3));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(memory, 2, 1));   // background of the first cell
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(memory, 5, 9));   // its ink
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(memory, 13, 9));  // the space
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(memory, 30, 9));    // past the text
  EXPECT_EQ(CLR_INVALID, GetPixel(memory, 64, 0));

  // Red would show at (2, 1) if this mode still filled the cell.
  SetBkMode(memory, TRANSPARENT);
  SetBkColor(memory, RGB(255, 0, 0));
  ASSERT_TRUE(TextOutW(memory, 2, 1, u"a", 1));
  EXPECT_EQ(RGB(0, 0, 255), GetPixel(memory, 2, 1));  // left as it was
}

TEST(MulDiv, RoundsAndRefusesOverflow) {
  // 20 * 96 / 72 is 26.67, which rounds to 27.
  EXPECT_EQ(27, MulDiv(20, 96, 72));
  EXPECT_EQ(-27, MulDiv(-20, 96, 72));
  EXPECT_EQ(2, MulDiv(3, 1, 2));
  EXPECT_EQ(-1, MulDiv(1, 1, 0));
  // The result does not fit an int, which gives the same -1 as a zero divisor.
  EXPECT_EQ(-1, MulDiv(0x7FFFFFFF, 4, 1));
}

}  // namespace
