// pointerinput_test.cpp - real input as window messages: the window under the pointer, the
// capture, double clicks by the double-click time, the wheel, keys and text. The messages are read
// back from the queue without dispatching them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/user/input.h"
#include "platform/user/pointerinput.h"
#include "platform/user/user.h"

namespace {

using kvuser::MouseButton;

// Keeps a nest of windows and the router under test. A test feeds input to the router in the
// client coordinates of `top` and then reads what reached the queue through posted().
class InputRouterTest : public testing::Test {
 protected:
  static constexpr HINSTANCE kInstance = 0x5400;

  void SetUp() override {
    // The two classes differ only in the style that lets a window receive double clicks.
    for (const auto& [name, style] : {std::pair{u"InputDoubleClicks", CS_DBLCLKS}, std::pair{u"InputPlain", 0u}}) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = style;
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = kInstance;
      wc.lpszClassName = name;
      ASSERT_NE(0, RegisterClassExW(&wc));
    }
    // Each rectangle is relative to its parent. In the coordinates of `top`, `child` covers x 50
    // to 129 and y 40 to 99, and `grandchild` x 60 to 79 and y 50 to 69.
    top = make(0, {10, 20, 210, 170});
    child = make(top, {50, 40, 130, 100});
    grandchild = make(child, {10, 10, 30, 30});
    hidden = make(top, {0, 0, 40, 40}, 0);
  }

  void TearDown() override {
    // Order matters: the capture must not outlive its window, destroying `top` takes its children
    // along, and a class can be unregistered only when none of its windows is left.
    ReleaseCapture();
    DestroyWindow(top);
    UnregisterClassW(u"InputDoubleClicks", kInstance);
    UnregisterClassW(u"InputPlain", kInstance);
  }

  static HWND make(HWND parent, RECT r, DWORD visible = WS_VISIBLE, const char16_t* className = u"InputDoubleClicks") {
    const DWORD style = (parent != 0 ? WS_CHILD : 0) | visible;
    // The rectangle holds edges but the call wants a size: {50, 40, 130, 100} becomes 80 by 60 at
    // 50, 40.
    return CreateWindowExW(0, className, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, 0,
                           kInstance, nullptr);
  }

  // The messages posted so far, taken from the queue.
  static std::vector<MSG> posted() {
    std::vector<MSG> out;
    MSG msg{};
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) out.push_back(msg);
    return out;
  }

  // The test framework builds a new fixture for each test, so pressed buttons and earlier clicks
  // do not carry over.
  kvuser::InputRouter router;
  HWND top = 0, child = 0, grandchild = 0, hidden = 0;
};

TEST_F(InputRouterTest, MouseMessagesGoToTheDeepestVisibleWindowInItsClientCoordinates) {
  struct Case {
    POINT at;
    HWND target;
    POINT local;
  };
  // Local points subtract every origin on the way down: 65, 55 less 50, 40 less 10, 10 gives 5, 5.
  // Right and bottom edges lie outside, so 130, 100 belongs to `top` again.
  const Case cases[] = {
      {{5, 5}, top, {5, 5}},  // under the hidden child
      {{55, 45}, child, {5, 5}},     {{65, 55}, grandchild, {5, 5}},
      {{129, 99}, child, {79, 59}},   // the child's last pixel
      {{130, 100}, top, {130, 100}},  // just past it
  };
  for (const Case& c : cases) {
    router.move(top, c.at, MK_SHIFT);
    const std::vector<MSG> messages = posted();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(c.target, messages[0].hwnd) << c.at.x << "," << c.at.y;
    EXPECT_EQ(static_cast<UINT>(WM_MOUSEMOVE), messages[0].message);
    EXPECT_EQ(MK_SHIFT, messages[0].wParam);
    EXPECT_EQ(c.local.x, GET_X_LPARAM(messages[0].lParam));
    EXPECT_EQ(c.local.y, GET_Y_LPARAM(messages[0].lParam));
  }
}

TEST_F(InputRouterTest, TheCaptureTakesEveryMouseMessageInItsOwnCoordinates) {
  // SetCapture returns the previous holder, which is none here.
  EXPECT_EQ(0u, SetCapture(child));
  EXPECT_EQ(child, GetCapture());
  // Outside `child`, so its coordinates turn negative: 5 - 50 = -45 and 5 - 40 = -35. The move
  // below gives 250 - 50 = 200.
  router.button(top, POINT{5, 5}, MouseButton::left, true, 0, 1000);
  router.move(top, POINT{250, 5}, MK_LBUTTON);  // past the window's right edge
  std::vector<MSG> messages = posted();
  ASSERT_EQ(2u, messages.size());
  for (const MSG& msg : messages) EXPECT_EQ(child, msg.hwnd);
  EXPECT_EQ(-45, GET_X_LPARAM(messages[0].lParam));
  EXPECT_EQ(-35, GET_Y_LPARAM(messages[0].lParam));
  EXPECT_EQ(200, GET_X_LPARAM(messages[1].lParam));
  ReleaseCapture();
  EXPECT_EQ(0u, GetCapture());
  // With the capture gone, the window under the pointer is the target again.
  router.move(top, POINT{5, 5}, 0);
  messages = posted();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(top, messages[0].hwnd);
}

TEST_F(InputRouterTest, ASecondPressWithinTheDoubleClickTimeOnTheSameSpotIsADoubleClick) {
  const HWND plain = make(top, {150, 100, 190, 140}, WS_VISIBLE, u"InputPlain");
  const DWORD limit = GetDoubleClickTime();
  struct Case {
    const char* what;
    POINT second;
    DWORD after;
    MouseButton button;
    UINT message;
  };
  // The time limit itself still counts, one millisecond more does not. An offset of 2 pixels on
  // both axes is still the same spot, 3 pixels on one axis is not.
  const Case cases[] = {
      {"within the time", {57, 47}, limit, MouseButton::left, WM_LBUTTONDBLCLK},
      {"too late", {55, 45}, limit + 1, MouseButton::left, WM_LBUTTONDOWN},
      {"too far", {58, 45}, 100, MouseButton::left, WM_LBUTTONDOWN},
      {"right button", {55, 45}, 100, MouseButton::right, WM_RBUTTONDBLCLK},
      {"class without CS_DBLCLKS", {160, 110}, 100, MouseButton::left, WM_LBUTTONDOWN},
  };
  DWORD now = 10000;
  for (const Case& c : cases) {
    // The gap keeps the last press of one case too old to pair with the first press of the next.
    now += 5000;
    // Both presses must hit the same window, so the case aimed at `plain`, which starts at x 150,
    // needs its own first point.
    const POINT first = c.second.x >= 150 ? POINT{160, 110} : POINT{55, 45};
    router.button(top, first, c.button, true, 0, now);
    router.button(top, first, c.button, false, 0, now + 10);
    router.button(top, c.second, c.button, true, 0, now + c.after);
    const std::vector<MSG> messages = posted();
    ASSERT_EQ(3u, messages.size()) << c.what;
    EXPECT_EQ(c.message, messages[2].message) << c.what;
    // The calls pass 0 for the held keys, so the router itself adds the flag of the button being
    // pressed.
    EXPECT_EQ(c.button == MouseButton::left ? MK_LBUTTON : MK_RBUTTON, messages[2].wParam) << c.what;
    EXPECT_EQ(0u, messages[1].wParam) << "the button is up after its release";
    // Releases the button and discards the message, so the next case starts with no button held
    // and an empty queue.
    router.button(top, c.second, c.button, false, 0, now + c.after + 10);
    posted();
  }
  EXPECT_NE(0u, plain);
  // A third press after a double click starts a new pair.
  now += 5000;
  // The presses come at 0, 50 and 100 ms. The third is close enough to the second, but a double
  // click uses up its pair, so it counts as a first press.
  for (int press = 0; press < 3; ++press)
    router.button(top, POINT{55, 45}, MouseButton::left, true, 0, now + press * 50);
  const std::vector<MSG> messages = posted();
  ASSERT_EQ(3u, messages.size());
  EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDBLCLK), messages[1].message);
  EXPECT_EQ(static_cast<UINT>(WM_LBUTTONDOWN), messages[2].message);
}

TEST_F(InputRouterTest, TheWheelCarriesNotchesAndTheScreenPoint) {
  // Two notches towards the user are -2 x 120 = -240, carried in the high half of wParam with the
  // key flags in the low half.
  router.wheel(top, POINT{55, 45}, -2, MK_CONTROL);
  const std::vector<MSG> messages = posted();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(child, messages[0].hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_MOUSEWHEEL), messages[0].message);
  EXPECT_EQ(-240, GET_WHEEL_DELTA_WPARAM(messages[0].wParam));
  EXPECT_EQ(MK_CONTROL, LOWORD(messages[0].wParam));
  // Unlike the other mouse messages, the wheel does not use the target's client coordinates: 55,
  // 45 plus the origin of `top` at 10, 20 gives 65, 65.
  EXPECT_EQ(65, GET_X_LPARAM(messages[0].lParam)) << "screen coordinates";
  EXPECT_EQ(65, GET_Y_LPARAM(messages[0].lParam));
}

TEST_F(InputRouterTest, KeysAndTextBecomeKeyAndCharacterMessagesOfTheTopLevelWindow) {
  // The three flags are pressed, repeated and Alt. A letter key gives no WM_CHAR here, since
  // characters come through text(); Return is the exception and adds its own.
  router.key(top, 'A', 0x1E, true, false, false);
  router.key(top, 'A', 0x1E, true, true, false);
  router.key(top, 'A', 0x1E, false, false, false);
  router.key(top, VK_RETURN, 0x1C, true, false, false);
  router.key(top, 'F', 0x21, true, false, true);
  // One WM_CHAR per character, with only the repeat count of 1 in lParam, as no key or scan code
  // is known.
  router.text(top, u"a\u00e9");
  const std::vector<MSG> messages = posted();
  struct Expected {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // In lParam the low half is the repeat count and the next byte the scan code. Bit 29 is Alt, bit
  // 30 says the key was already down and bit 31 marks a release, so 0x401E0001 is a repeat of scan
  // code 0x1E.
  const Expected expected[] = {
      {WM_KEYDOWN, 'A', 0x001E0001},
      {WM_KEYDOWN, 'A', 0x401E0001},                      // held down
      {WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u)},  // previous state and transition
      {WM_KEYDOWN, VK_RETURN, 0x001C0001},
      {WM_CHAR, u'\r', 0x001C0001},
      {WM_SYSKEYDOWN, 'F', 0x20210001},  // with Alt
      {WM_CHAR, u'a', 1},
      {WM_CHAR, u'\u00e9', 1},
  };
  // Checked first, and fatally, so that the loop cannot read past the end of `expected`.
  ASSERT_EQ(std::size(expected), messages.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(top, messages[i].hwnd) << i;
    EXPECT_EQ(expected[i].message, messages[i].message) << i;
    EXPECT_EQ(expected[i].wParam, messages[i].wParam) << i;
    EXPECT_EQ(expected[i].lParam, messages[i].lParam) << i;
  }
}

}  // namespace
