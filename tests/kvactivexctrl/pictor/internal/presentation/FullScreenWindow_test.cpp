// The full-screen window: its creation, and what it does with input for the attached control.
#include "kvactivexctrl/pictor/internal/presentation/FullScreenWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/test_hooks.h"

namespace {

// One instance value for both window classes, so that TearDown can unregister them by name and
// instance.
constexpr HINSTANCE kInstance = 0x5700;

LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return FullScreenWindow::handle(window, message, wParam, lParam);
}

// A window procedure receives no test object, so the messages are kept in a static list. SetUp
// clears it, otherwise one test would see the messages of the one before.
std::vector<UINT>& controlMessages() {
  static std::vector<UINT> messages;
  return messages;
}

LRESULT controlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Records only the mouse range. Keys do not arrive here as messages but through fireKey on the
  // attached client.
  if (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) controlMessages().push_back(message);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Stands in for the control: it supplies the window that receives forwarded mouse messages and
// records keys and refreshes for the tests to compare.
struct FakeControl : FullScreenClient {
  HWND window = 0;
  std::vector<std::pair<UINT, SHORT>> keys;
  int refreshes = 0;
  HWND controlWindow() const override { return window; }
  void fireKey(UINT message, SHORT key) override { keys.emplace_back(message, key); }
  void refreshIfFree() override { ++refreshes; }
};

class FullScreenWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    controlMessages().clear();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = controlProcedure;
    wc.hInstance = kInstance;
    wc.lpszClassName = "FakeControlWindow";
    ASSERT_NE(0, RegisterClassExA(&wc));
    control.window = CreateWindowExA(0, "FakeControlWindow", "", 0, 0, 0, 360, 288, 0, 0, kInstance, nullptr);
    screen = FullScreenWindow::create(kInstance, procedure);
    ASSERT_NE(0u, screen);
  }
  // The windows go before their classes, because a class with a living window cannot be
  // unregistered. A class left behind would make the registration in the next SetUp fail.
  void TearDown() override {
    DestroyWindow(screen);
    DestroyWindow(control.window);
    UnregisterClassA("FakeControlWindow", kInstance);
    UnregisterClassA(FullScreenWindow::kClassName, kInstance);
  }
  // The client travels as a pointer in lParam and is not copied, as attached() returns the same
  // address. It must outlive its time as the attached client.
  void attach() { SendMessageA(screen, FullScreenWindow::kAttachMessage, 0, reinterpret_cast<LPARAM>(&control)); }
  // Delivers what the full-screen window posted to the control window.
  void deliver() {
    // The condition never holds, so the pump runs to its limit of 50. That also suits the tests
    // which expect no message, where there is nothing to wait for.
    kvtest::pumpMessagesUntil([] { return false; }, 50);
  }

  FakeControl control;
  HWND screen = 0;
};

TEST_F(FullScreenWindowTest, CoversTheScreenAndIsFoundByClass) {
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(screen, &rect));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), rect.right - rect.left);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), rect.bottom - rect.top);
  EXPECT_TRUE(IsWindowVisible(screen));
  EXPECT_EQ(screen, FindWindowA("kv_fullscreen", nullptr));
  EXPECT_EQ(WS_EX_TOPMOST | WS_EX_APPWINDOW, static_cast<DWORD>(GetWindowLongPtrA(screen, GWL_EXSTYLE)));

  // A second window reuses the registered class.
  const HWND second = FullScreenWindow::create(kInstance, procedure);
  EXPECT_NE(0u, second);
  // Must be gone before TearDown unregisters the class it shares with the first window.
  DestroyWindow(second);
}

TEST_F(FullScreenWindowTest, CloseLeavesTheWindowOpen) {
  // The default handling of this message would destroy the window, so the procedure has to keep it
  // from getting there.
  SendMessageA(screen, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(screen));
}

TEST_F(FullScreenWindowTest, InputReachesOnlyAnAttachedControl) {
  SendMessageA(screen, WM_KEYDOWN, 'A', 0);
  SendMessageA(screen, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 6));
  // Eight moves are enough for two forwards at one in four, so an empty list shows that the
  // missing control is the reason and not the thinning.
  for (int move = 0; move < 8; ++move) SendMessageA(screen, WM_MOUSEMOVE, 0, 0);
  deliver();
  EXPECT_TRUE(control.keys.empty());
  EXPECT_TRUE(controlMessages().empty());

  attach();
  EXPECT_EQ(&control, FullScreenWindow::attached());
  SendMessageA(screen, FullScreenWindow::kDetachMessage, 0, 0);
  EXPECT_EQ(nullptr, FullScreenWindow::attached());
  SendMessageA(screen, WM_CHAR, 'x', 0);
  EXPECT_TRUE(control.keys.empty());
}

// The key code is narrowed in two ways. For the first message only the low byte counts, as a
// signed value: 0xC1 is 193, and 193 - 256 is -63. The system key keeps 16 bits, so 0x12345
// becomes 0x2345.
TEST_F(FullScreenWindowTest, KeysBecomeControlEvents) {
  attach();
  SendMessageA(screen, WM_KEYDOWN, 0x1C1, 0);  // low byte 0xC1 sign-extended
  SendMessageA(screen, WM_KEYUP, 'A', 0);
  SendMessageA(screen, WM_CHAR, 'a', 0);
  SendMessageA(screen, WM_SYSKEYDOWN, 0x12345, 0);  // low 16 bits
  SendMessageA(screen, WM_SYSKEYUP, 0x12, 0);
  const std::vector<std::pair<UINT, SHORT>> expected{
      {WM_KEYDOWN, -63}, {WM_KEYUP, 'A'}, {WM_CHAR, 'a'}, {WM_SYSKEYDOWN, 0x2345}, {WM_SYSKEYUP, 0x12}};
  EXPECT_EQ(expected, control.keys);
}

TEST_F(FullScreenWindowTest, EveryFourthMoveAndEveryButtonIsForwarded) {
  attach();
  // Nine moves forward the fourth and the eighth. Forwarding the first of each four would give
  // three messages instead of two.
  for (int move = 0; move < 9; ++move) SendMessageA(screen, WM_MOUSEMOVE, 0, MAKELPARAM(move, move));
  // Buttons and the wheel are not thinned out, and they must arrive in the order sent, after the
  // moves.
  for (UINT button = WM_LBUTTONDOWN; button <= WM_MOUSEWHEEL; ++button) SendMessageA(screen, button, 0, 0);
  deliver();
  std::vector<UINT> expected{WM_MOUSEMOVE, WM_MOUSEMOVE};
  for (UINT button = WM_LBUTTONDOWN; button <= WM_MOUSEWHEEL; ++button) expected.push_back(button);
  EXPECT_EQ(expected, controlMessages());
}

TEST_F(FullScreenWindowTest, EraseRefreshesAndPaintValidates) {
  attach();
  // TRUE asks for the background to be erased, which is what triggers the refresh. UpdateWindow
  // then delivers the paint message directly, so no pumping is needed.
  InvalidateRect(screen, nullptr, TRUE);
  UpdateWindow(screen);
  EXPECT_EQ(1, control.refreshes);
  // An area left invalid would bring further paint messages. The single refresh above also shows
  // that painting adds none of its own.
  EXPECT_FALSE(GetUpdateRect(screen, nullptr, FALSE));
}

}  // namespace
