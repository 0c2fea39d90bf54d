// Tests of the text windows over the picture: size and place in the parent, the move into a new
// parent, painting, the width of italic text, and mouse messages passed to the parent.
#include "kvactivexctrl/pictor/internal/presentation/OsdWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/test_hooks.h"
#include "platform/user/user.h"

namespace {

constexpr char16_t kParentClass[] = u"OsdWindowTestParent";

class OsdWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kParentClass;
    ASSERT_NE(0, RegisterClassExW(&wc));
    parent = makeParent(400, 300);
  }
  void TearDown() override {
    DestroyWindow(parent);
    UnregisterClassW(kParentClass, 0);
  }
  static HWND makeParent(int width, int height) {
    return CreateWindowExW(0, kParentClass, u"", WS_POPUP, 0, 0, width, height, 0, 0, 0, nullptr);
  }
  static RECT placeOf(const OsdWindow& text) {
    RECT rect{};
    GetWindowRect(text.id(), &rect);
    POINT origin{rect.left, rect.top};
    ScreenToClient(GetParent(text.id()), &origin);
    return {origin.x, origin.y, origin.x + (rect.right - rect.left), origin.y + (rect.bottom - rect.top)};
  }

  HWND parent = 0;
};

TEST_F(OsdWindowTest, SizesToTheTextAndPlacesItInTheParent) {
  // The default font: 16 pixels high, 8 wide per character.
  OsdWindow centred(parent, u"hello", -1, -1, 0x000000, 0xFFFFFF, "", 0, true, false, false, false);
  ASSERT_NE(0u, centred.id());
  EXPECT_EQ(40, centred.textWidth());
  EXPECT_EQ(16, centred.textHeight());
  RECT r = placeOf(centred);
  EXPECT_EQ((400 - 40) / 2, r.left);
  EXPECT_EQ((300 - 16) / 2, r.top);
  EXPECT_EQ(40, r.right - r.left);

  // A text that would pass the right edge is moved in; the bottom likewise.
  OsdWindow edge(parent, u"abcdefghijklmnopqrstuvwxy", 390, 295, 0, 0xFFFFFF, "", 0, true, false, false, false);
  ASSERT_EQ(200, edge.textWidth());
  r = placeOf(edge);
  EXPECT_EQ(400 - 200, r.left);
  EXPECT_EQ(300 - 16, r.top);

  // A larger point size makes a font: 20 points at 96 pixels per inch are 27 pixels.
  OsdWindow big(parent, u"ab", 0, 0, 0, 0xFFFFFF, "Arial", 20, true, false, false, false);
  EXPECT_EQ(27, big.textHeight());
}

TEST_F(OsdWindowTest, KeepsItsPlaceWhenMovedToAnotherParent) {
  OsdWindow centred(parent, u"abcd", -1, -1, 0, 0xFFFFFF, "", 0, true, false, false, false);
  OsdWindow placed(parent, u"abcd", 100, 150, 0, 0xFFFFFF, "", 0, true, false, false, false);
  const HWND screen = makeParent(800, 600);
  centred.setParent(screen);
  placed.setParent(screen);
  EXPECT_EQ(screen, GetParent(centred.id()));
  RECT r = placeOf(centred);
  EXPECT_EQ((800 - 32) / 2, r.left);
  EXPECT_EQ((600 - 16) / 2, r.top);
  r = placeOf(placed);
  EXPECT_EQ(200, r.left);  // 100 / 400 of the new width
  EXPECT_EQ(300, r.top);   // 150 / 300 of the new height
  centred.setParent(parent);
  placed.setParent(parent);
  DestroyWindow(screen);
}

TEST_F(OsdWindowTest, PaintsTheTextInItsColours) {
  OsdWindow text(parent, u"a b", 0, 0, 0x0000FF, 0x00FF00, "", 0, true, false, false, false);
  InvalidateRect(text.id(), nullptr, FALSE);
  UpdateWindow(text.id());
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = kvtest::windowPixels(text.id(), &width, &height);
  ASSERT_EQ(24, width);
  ASSERT_EQ(16, height);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; };
  EXPECT_EQ(0xFF0000u, at(0, 0));   // the background (red), as the surface holds it
  EXPECT_EQ(0x00FF00u, at(3, 8));   // ink of "a" (green)
  EXPECT_EQ(0xFF0000u, at(11, 8));  // the space
}

TEST_F(OsdWindowTest, WidensItalicTextToItsInk) {
  OsdWindow upright(parent, u"abc", 0, 0, 0, 0xFFFFFF, "", 0, false, false, false, false);
  OsdWindow italic(parent, u"abc", 0, 0, 0, 0xFFFFFF, "", 0, false, true, false, false);
  EXPECT_EQ(24, upright.textWidth());
  // The last cell's ink (columns 17 to 22) leans (16 - 1 - 4) / 4 = 2 pixels right at its top.
  EXPECT_EQ(25, italic.textWidth());
}

TEST_F(OsdWindowTest, PassesMouseMessagesToTheParent) {
  OsdWindow text(parent, u"click", 10, 10, 0, 0xFFFFFF, "", 0, true, false, false, false);
  MSG msg{};
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
  }
  SendMessageW(text.id(), WM_LBUTTONDOWN, 1, 5 | 3 << 16);
  SendMessageW(text.id(), WM_KEYDOWN, 'A', 0);
  std::vector<MSG> posted;
  while (posted.size() < 10 && PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) posted.push_back(msg);
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(parent, posted[0].hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), posted[0].message);
  EXPECT_EQ(LPARAM{5 | 3 << 16}, posted[0].lParam);
}

}  // namespace
