// Repaint marks and UpdateWindow, the screen metrics, FindWindowA and the standard cursors.
#include "platform/user/paint.h"

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "tests/platform/user/UserTest.h"

namespace {

using PaintTest = UserTest;

TEST_F(PaintTest, UpdateWindowSendsEraseThenPaintOnlyWhenMarked) {
  const HWND hwnd = makeWindow(0, 0, 100, 50);
  clearReceived();
  // Success does not mean that anything was painted; only the record shows whether messages were
  // sent.
  EXPECT_TRUE(UpdateWindow(hwnd));
  EXPECT_TRUE(received({WM_ERASEBKGND, WM_PAINT}).empty());

  // A null rectangle marks the whole client area, and TRUE asks for the background to be erased
  // before the next paint.
  EXPECT_TRUE(InvalidateRect(hwnd, nullptr, TRUE));
  RECT area{};
  // FALSE only reads the marked area; it does not carry out the pending erase.
  EXPECT_TRUE(GetUpdateRect(hwnd, &area, FALSE));
  EXPECT_EQ(100, area.right);
  EXPECT_EQ(50, area.bottom);
  EXPECT_TRUE(UpdateWindow(hwnd));
  const std::vector<Received> sent = received({WM_ERASEBKGND, WM_PAINT});
  // No pump runs in between: UpdateWindow sends both messages straight to the procedure and does
  // not queue them.
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(WM_ERASEBKGND, sent[0].message);
  EXPECT_EQ(WM_PAINT, sent[1].message);

  // The recorder does not validate: the area stays marked, the erase is done.
  clearReceived();
  EXPECT_TRUE(UpdateWindow(hwnd));
  EXPECT_EQ(1u, received({WM_PAINT}).size());
  EXPECT_TRUE(received({WM_ERASEBKGND}).empty());
  // Validating the whole window is what ends the repeated WM_PAINT; afterwards GetUpdateRect,
  // which accepts a null rectangle, reports nothing marked.
  EXPECT_TRUE(ValidateRect(hwnd, nullptr));
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  DestroyWindow(hwnd);

  // The handle is dead now, and both calls must report failure.
  EXPECT_FALSE(InvalidateRect(hwnd, nullptr, FALSE));
  EXPECT_FALSE(UpdateWindow(hwnd));
}

// A window gets its first paint when it becomes visible, however it does; showing it again
// while it is visible marks nothing, and a hidden window is never marked.
TEST_F(PaintTest, AWindowThatBecomesVisibleIsPaintedWhole) {
  const struct {
    const char* how;
    DWORD style;
    bool paintedFirst;  // what creation marked is painted before `show`
    // A plain function pointer, so the lambdas in the table cannot capture; the window is passed
    // to them.
    void (*show)(HWND);
    size_t paints;
  } cases[] = {
      {"created visible", WS_VISIBLE, false, [](HWND) {}, 1},
      {"created hidden", 0, false, [](HWND) {}, 0},
      {"ShowWindow", 0, false, [](HWND hwnd) { ShowWindow(hwnd, SW_SHOW); }, 1},
      {"SetWindowPos", 0, false,
       [](HWND hwnd) { SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); }, 1},
      {"hidden again", WS_VISIBLE, true, [](HWND hwnd) { ShowWindow(hwnd, SW_HIDE); }, 0},
      {"shown while visible", WS_VISIBLE, true, [](HWND hwnd) { ShowWindow(hwnd, SW_SHOW); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const HWND hwnd = makeWindow(0, c.style, 100, 50);
    // Clears the mark made by creation, so that only the effect of `show` is counted. For "shown
    // while visible" that leaves 0 paints.
    if (c.paintedFirst) ValidateRect(hwnd, nullptr);
    c.show(hwnd);
    // Comes after `show`, so messages sent by creating or showing the window are not counted.
    clearReceived();
    EXPECT_TRUE(UpdateWindow(hwnd));
    const std::vector<Received> sent = received({WM_ERASEBKGND, WM_PAINT});
    // Each paint is an erase followed by a paint, so one paint means two messages. Stopping on a
    // mismatch also keeps the indexes below in range.
    ASSERT_EQ(2 * c.paints, sent.size());
    if (c.paints != 0) {
      EXPECT_EQ(WM_ERASEBKGND, sent[0].message);
      EXPECT_EQ(WM_PAINT, sent[1].message);
    }
    DestroyWindow(hwnd);
  }
}

TEST_F(PaintTest, ScreenSizeFollowsTheTestSetting) {
  EXPECT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(768, GetSystemMetrics(SM_CYSCREEN));
  kvtest::setScreenSize(800, 600);
  EXPECT_EQ(800, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(600, GetSystemMetrics(SM_CYSCREEN));
  // The size outlasts the test and the fixture's TearDown does not reset it, so it is put back
  // here for the tests that follow.
  kvtest::setScreenSize(1024, 768);
  EXPECT_EQ(0, GetSystemMetrics(42));
}

TEST_F(PaintTest, FindWindowMatchesTopLevelWindowsByClassAndName) {
  // The class is already registered, but a class without a window is no match.
  EXPECT_EQ(0u, FindWindowA("UserTestRecorder", nullptr));
  const HWND top = makeWindow();
  // It shares class and name with `top`, so the searches below must still pick the window without
  // a parent.
  const HWND child = makeWindow(top);
  // Class names are compared without regard to case, and a null argument sets no condition.
  EXPECT_EQ(top, FindWindowA("usertestrecorder", nullptr));
  EXPECT_EQ(top, FindWindowA(nullptr, ""));
  // When both are given both must match; here the class fits and the name does not.
  EXPECT_EQ(0u, FindWindowA("UserTestRecorder", "other"));
  EXPECT_EQ(0u, FindWindowA("NoSuchClass", nullptr));
  DestroyWindow(child);
  DestroyWindow(top);
  EXPECT_EQ(0u, FindWindowA("UserTestRecorder", nullptr));
}

TEST_F(PaintTest, StandardCursorsHaveHandles) {
  EXPECT_NE(0u, LoadCursorA(0, IDC_ARROW));
  EXPECT_NE(LoadCursorA(0, IDC_ARROW), LoadCursorA(0, IDC_WAIT));
  // With no module given, only the standard cursors can be found; a name fails with 0 and sets the
  // last error.
  EXPECT_EQ(0u, LoadCursorA(0, "custom"));
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
}

}  // namespace
