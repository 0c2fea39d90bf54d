// compose_test.cpp - a top-level window's picture for the display: its pixels with its visible
// children's over them, clipped to their ancestors.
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
  EXPECT_EQ(expected, picture.pixels);
  EXPECT_FALSE(kvgdi::composeWindow(0xDEAD, picture));
}

}  // namespace
