// compose_test.cpp - a top-level window's picture for the display: its pixels with its visible
// children's over them, clipped to their ancestors, lent without a copy and kept as they were
// while the windows paint on.
#include "platform/gdi/compose.h"

#include "tests/support/GdiTest.h"

namespace {

class ComposeTest : public GdiTest {
 protected:
  HWND makeChild(HWND parent, RECT r, DWORD visible = WS_VISIBLE) {
    const HWND hwnd = CreateWindowExA(0, "GdiTestWindow", nullptr, WS_CHILD | visible, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, parent, 0, kInstance, nullptr);
    EXPECT_NE(0u, hwnd);
    return hwnd;
  }

  static std::vector<uint32_t> drawn(const kvuser::Picture& picture) {
    std::vector<uint32_t> pixels(static_cast<size_t>(picture.width) * picture.height, 0xDEADu);
    kvuser::drawPicture(picture, pixels.data(), static_cast<size_t>(picture.width));
    return pixels;
  }

  static void fill(HWND hwnd, RECT r, COLORREF colour) {
    const HDC hdc = GetDC(hwnd);
    const HBRUSH brush = CreateSolidBrush(colour);
    const HRGN region = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    FillRgn(hdc, region, brush);
    DeleteObject(region);
    DeleteObject(brush);
    ReleaseDC(hwnd, hdc);
  }
};

TEST_F(ComposeTest, ChildrenAreDrawnOverTheirParentClippedToIt) {
  const HWND top = makeWindow(8, 6);
  const HWND child = makeChild(top, {2, 1, 6, 4});
  const HWND grandchild = makeChild(child, {3, 2, 7, 5});  // reaches past the child
  const HWND hidden = makeChild(top, {0, 0, 8, 6}, 0);
  EXPECT_NE(0u, makeChild(top, {0, 5, 2, 6}));  // never painted
  paint(top, numbered(8, 6), 8, 6);
  paint(child, std::vector<uint32_t>(12, 0xAAAAAA), 4, 3);
  paint(grandchild, std::vector<uint32_t>(12, 0xBBBBBB), 4, 3);
  paint(hidden, std::vector<uint32_t>(48, 0xCCCCCC), 8, 6);
  kvuser::Picture picture;
  ASSERT_TRUE(kvgdi::composeWindow(top, picture));
  ASSERT_EQ(8, picture.width);
  ASSERT_EQ(6, picture.height);
  std::vector<uint32_t> expected = numbered(8, 6);
  for (int y = 1; y < 4; ++y)
    for (int x = 2; x < 6; ++x) expected[y * 8 + x] = 0xAAAAAA;
  expected[3 * 8 + 5] = 0xBBBBBB;                 // the grandchild's only pixel inside the child
  expected[5 * 8 + 0] = expected[5 * 8 + 1] = 0;  // the child never painted
  EXPECT_EQ(expected, drawn(picture));
  EXPECT_FALSE(kvgdi::composeWindow(0xDEAD, picture));
}

TEST_F(ComposeTest, ALentPictureKeepsItsPixelsWhileTheWindowPaintsOn) {
  const HWND top = makeWindow(8, 6);
  paint(top, numbered(8, 6), 8, 6);
  auto picture = std::make_unique<kvuser::Picture>();
  ASSERT_TRUE(kvgdi::composeWindow(top, *picture));
  const uint32_t* const lent = picture->layers.at(0).pixels;
  EXPECT_EQ(lent, kvgdi::composeWindow(top, *picture) ? picture->layers.at(0).pixels : nullptr)
      << "lent again as they are: no copy";

  fill(top, {0, 0, 2, 1}, RGB(0x12, 0x34, 0x56));  // a partial paint goes on over a copy
  EXPECT_EQ(numbered(8, 6), drawn(*picture)) << "the lent pixels as they were";
  std::vector<uint32_t> painted = numbered(8, 6);
  painted[0] = painted[1] = 0x123456;
  EXPECT_EQ(painted, pixelsOf(top));
  kvuser::Picture after;
  ASSERT_TRUE(kvgdi::composeWindow(top, after));
  EXPECT_EQ(painted, drawn(after));

  picture.reset();  // its pixels become the spare for the next write past a lease
  const std::vector<uint32_t> whole(48, 0x777777);
  paint(top, whole, 8, 6);  // a paint over all of it needs no copy of the lent pixels
  EXPECT_EQ(painted, drawn(after));
  EXPECT_EQ(whole, pixelsOf(top));
  fill(top, {7, 5, 8, 6}, RGB(0, 0, 0));  // unlent now: painted in place
  EXPECT_EQ(0u, pixelsOf(top).back());
}

TEST_F(ComposeTest, BetweenPaintsAWindowBeingPaintedIsNotComposed) {
  const HWND top = makeWindow(8, 6);
  const HWND child = makeChild(top, {2, 1, 6, 4});
  kvuser::Picture picture;
  const HDC open = GetDC(child);
  EXPECT_FALSE(kvgdi::composeWindow(top, picture, kvuser::Compose::betweenPaints));
  EXPECT_TRUE(kvgdi::composeWindow(top, picture, kvuser::Compose::now));
  ReleaseDC(child, open);
  EXPECT_TRUE(kvgdi::composeWindow(top, picture, kvuser::Compose::betweenPaints));
}

}  // namespace
