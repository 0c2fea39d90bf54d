/*
 * Checks window classes and the life of windows: registration, creation messages, destruction
 * order, stored values, geometry, parents and thread ownership. Most tests make windows with the
 * fixture's makeWindow and then compare the messages it recorded with the expected sequence.
 * clearReceived comes just before the step under test, so that messages from the setup don't
 * count. Failures are checked twice, by the returned value and by GetLastError straight after it.
 */
#include "platform/user/window.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "tests/platform/user/UserTest.h"

namespace {

using WindowTest = UserTest;

// Passes everything to the default procedure and records nothing, so a window that uses it adds
// nothing to received().
LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, ClassNamesAreUniquePerModuleInstance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = plainProc;
  wc.hInstance = 0x7000;
  wc.lpszClassName = "KV_FULLSCREEN";
  ASSERT_NE(0, RegisterClassExA(&wc));
  EXPECT_EQ(0, RegisterClassExA(&wc));
  EXPECT_EQ(ERROR_CLASS_ALREADY_EXISTS, GetLastError());
  wc.lpszClassName = "kv_fullscreen";
  EXPECT_EQ(0, RegisterClassExA(&wc)) << "class names ignore case";
  // The lower-case name stays in wc, so only the instance differs from the refused call; name and
  // instance together form the key.
  wc.hInstance = 0x7001;
  const ATOM other = RegisterClassExA(&wc);
  EXPECT_NE(0, other) << "another module may use the same name";

  // The record would also be a duplicate now, so ERROR_INVALID_PARAMETER shows that the size is
  // checked before the name.
  wc.cbSize = 0;
  EXPECT_EQ(0, RegisterClassExA(&wc));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());

  const HWND hwnd = CreateWindowExA(0, "KV_FULLSCREEN", nullptr, 0, 0, 0, 0, 0, 0, 0, 0x7000, nullptr);
  ASSERT_NE(0u, hwnd);
  // A class can't go while one of its windows lives, so the window has to be destroyed before the
  // same call succeeds.
  EXPECT_EQ(FALSE, UnregisterClassA("KV_FULLSCREEN", 0x7000));
  EXPECT_EQ(ERROR_CLASS_HAS_WINDOWS, GetLastError());
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
  EXPECT_EQ(TRUE, UnregisterClassA("KV_FULLSCREEN", 0x7000));
  // This class was registered in lower case; removal ignores case as registration does.
  EXPECT_EQ(TRUE, UnregisterClassA("KV_FULLSCREEN", 0x7001));
  EXPECT_EQ(FALSE, UnregisterClassA("KV_FULLSCREEN", 0x7001));
  EXPECT_EQ(ERROR_CLASS_DOES_NOT_EXIST, GetLastError());
  EXPECT_EQ(0u, CreateWindowExA(0, "KV_FULLSCREEN", nullptr, 0, 0, 0, 0, 0, 0, 0, 0x7000, nullptr));
  EXPECT_EQ(ERROR_CANNOT_FIND_WND_CLASS, GetLastError());
}

TEST_F(WindowTest, CreationSendsNcCreateCreateAndSizeWithTheParameter) {
  int param = 0;
  const HWND hwnd = makeWindow(0, WS_POPUP, 360, 288, &param);
  ASSERT_NE(0u, hwnd);
  const std::vector<Received> got = received();
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(WM_NCCREATE, got[0].message);
  EXPECT_EQ(WM_CREATE, got[1].message);
  // Only the first two messages carry the creation record; WM_SIZE has its data in lParam.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(&param, got[i].createParams);
    EXPECT_EQ(360, got[i].createWidth);
    EXPECT_EQ(std::u16string(kClassName), got[i].createClass);
  }
  EXPECT_EQ(WM_SIZE, got[2].message);
  // The width is in the low word and the height in the high word: 288 * 65536 + 360.
  EXPECT_EQ(MAKELPARAM(360, 288), got[2].lParam);
  EXPECT_EQ(hwnd, got[0].hwnd);
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
}

TEST_F(WindowTest, ARefusedCreationLeavesNoWindow) {
  const struct {
    UINT message;
    LRESULT refusal;
    // Refusing WM_NCCREATE skips WM_DESTROY, while refusing WM_CREATE sends it. Both paths end
    // with WM_NCDESTROY.
    bool destroySent;
  } cases[] = {{WM_NCCREATE, FALSE, false}, {WM_CREATE, -1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    clearReceived();
    answer(c.message, c.refusal);
    EXPECT_EQ(0u, makeWindow());
    EXPECT_EQ(c.destroySent, received({WM_DESTROY}).size() == 1);
    // makeWindow returned 0, so this message is the test's source for the handle the refused
    // window had.
    const std::vector<Received> gone = received({WM_NCDESTROY});
    ASSERT_EQ(1u, gone.size());
    EXPECT_EQ(FALSE, IsWindow(gone[0].hwnd));
    // Puts back the accepting answer, TRUE for WM_NCCREATE and 0 for WM_CREATE. Without it the
    // second case would already stop at WM_NCCREATE.
    answer(c.message, c.message == WM_NCCREATE ? TRUE : 0);
  }
}

TEST_F(WindowTest, DestroyReachesTheWindowThenItsChildren) {
  const HWND parent = makeWindow();
  const HWND child = makeWindow(parent, WS_CHILD);
  const HWND grandChild = makeWindow(child, WS_CHILD);
  clearReceived();
  // The call runs on another thread and get() waits for it, so the refusal is complete before the
  // owner destroys the tree.
  EXPECT_EQ(FALSE, std::async(std::launch::async, [&] { return DestroyWindow(parent); }).get())
      << "only the owning thread destroys";
  EXPECT_EQ(TRUE, DestroyWindow(parent));
  const std::vector<Received> got = received({WM_DESTROY, WM_NCDESTROY});
  ASSERT_EQ(6u, got.size());
  // WM_DESTROY travels from the parent down (entries 0 to 2) and WM_NCDESTROY from the deepest
  // child up (3 to 5), so a parent outlives its children.
  const HWND order[] = {parent, child, grandChild, grandChild, child, parent};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(order[i], got[i].hwnd) << i;
    EXPECT_EQ(i < 3 ? WM_DESTROY : WM_NCDESTROY, got[i].message) << i;
  }
  for (const HWND hwnd : order) EXPECT_EQ(FALSE, IsWindow(hwnd));
  EXPECT_EQ(FALSE, PostMessageW(child, WM_USER, 0, 0));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  EXPECT_EQ(FALSE, DestroyWindow(parent));
}

TEST_F(WindowTest, WmCloseDestroysThroughTheDefaultProcedure) {
  const HWND hwnd = makeWindow();
  // The message is sent, not posted, so the window is already gone when the call returns.
  EXPECT_EQ(0, SendMessageW(hwnd, WM_CLOSE, 0, 0));
  EXPECT_EQ(FALSE, IsWindow(hwnd));
}

TEST_F(WindowTest, KeepsUserDataStylesAndProcedure) {
  const HWND hwnd = makeWindow(0, WS_POPUP);
  int object = 0;
  // An old error is planted so that ERROR_SUCCESS below must come from the call itself.
  SetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(0, SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object)));
  EXPECT_EQ(ERROR_SUCCESS, GetLastError()) << "a previous value 0 reads apart from a failure";
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&object), GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  EXPECT_EQ(static_cast<LONG_PTR>(WS_POPUP), GetWindowLongPtrA(hwnd, GWL_STYLE));
  EXPECT_EQ(static_cast<LONG_PTR>(kInstance), GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
  const LONG_PTR previous = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&plainProc));
  EXPECT_NE(0, previous);
  clearReceived();
  SendMessageW(hwnd, WM_USER, 0, 0);
  EXPECT_TRUE(received().empty()) << "the new procedure has the message";
  // Brings the recording procedure back before the window is destroyed.
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, previous);
  EXPECT_EQ(0, GetWindowLongPtrW(hwnd, 1234));
  EXPECT_EQ(ERROR_INVALID_INDEX, GetLastError());
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
  // A dead window also reads as 0; the error code tells it apart from an unknown index or a stored
  // 0.
  EXPECT_EQ(0, GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
}

TEST_F(WindowTest, SizeChangesSendWmSizeAndRectanglesFollow) {
  const HWND parent = makeWindow(0, WS_POPUP, 400, 300);
  const HWND child = makeWindow(parent, WS_CHILD | WS_VISIBLE);
  // Gives the parent a known screen origin, (100, 50), before the messages are cleared.
  EXPECT_EQ(TRUE, MoveWindow(parent, 100, 50, 400, 300, TRUE));
  clearReceived();
  EXPECT_EQ(TRUE, MoveWindow(child, 10, 20, 360, 288, FALSE));
  EXPECT_EQ(TRUE, MoveWindow(child, 30, 40, 360, 288, FALSE)) << "a move alone sends no WM_SIZE";
  // SWP_NOMOVE makes the call ignore the 0, 0, so the child stays at (30, 40).
  EXPECT_EQ(TRUE, SetWindowPos(child, HWND_TOP, 0, 0, 25, 25, SWP_NOMOVE | SWP_NOZORDER));
  const std::vector<Received> sizes = received({WM_SIZE});
  // Three calls but two sizes: the second call kept 360 x 288.
  ASSERT_EQ(2u, sizes.size());
  EXPECT_EQ(MAKELPARAM(360, 288), sizes[0].lParam);
  EXPECT_EQ(MAKELPARAM(25, 25), sizes[1].lParam);

  RECT rect{};
  EXPECT_EQ(TRUE, GetClientRect(child, &rect));
  EXPECT_EQ(0, rect.left);
  EXPECT_EQ(25, rect.right);
  EXPECT_EQ(25, rect.bottom);
  EXPECT_EQ(TRUE, GetWindowRect(child, &rect));
  // Parent origin plus child position: 100 + 30 = 130 and 50 + 40 = 90.
  EXPECT_EQ(130, rect.left);
  EXPECT_EQ(90, rect.top);
  POINT point{1, 2};
  EXPECT_EQ(TRUE, ClientToScreen(child, &point));
  // The point is converted in place: 1 + 130 = 131, and ScreenToClient takes the same offset off
  // again.
  EXPECT_EQ(131, point.x);
  EXPECT_EQ(TRUE, ScreenToClient(child, &point));
  EXPECT_EQ(1, point.x);
  EXPECT_EQ(2, point.y);

  EXPECT_EQ(FALSE, IsWindowVisible(child)) << "its parent is hidden";
  // The result is the earlier visibility, not success: FALSE when a hidden window is shown, TRUE
  // when a visible one is hidden.
  EXPECT_EQ(FALSE, ShowWindow(parent, SW_SHOW));
  EXPECT_EQ(TRUE, IsWindowVisible(child));
  EXPECT_EQ(TRUE, ShowWindow(parent, SW_HIDE));
  EXPECT_EQ(TRUE, DestroyWindow(parent));
}

TEST_F(WindowTest, ParentsChangeAndMessageOnlyWindowsHaveNone) {
  const HWND first = makeWindow();
  const HWND second = makeWindow();
  const HWND child = makeWindow(first, WS_CHILD);
  EXPECT_EQ(first, GetParent(child));
  // Success returns the old parent, which is why a refusal below can be told by 0.
  EXPECT_EQ(first, SetParent(child, second));
  EXPECT_EQ(second, GetParent(child));
  // child already lies beneath second, so this would close a loop in the tree.
  EXPECT_EQ(0u, SetParent(second, child)) << "a window cannot go beneath its own child";
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(TRUE, DestroyWindow(second));
  EXPECT_EQ(FALSE, IsWindow(child)) << "the child went with its new parent";

  // WS_VISIBLE is set on purpose: a message-only window still doesn't count as visible.
  const HWND hidden = makeWindow(HWND_MESSAGE, WS_VISIBLE);
  ASSERT_NE(0u, hidden);
  EXPECT_EQ(0u, GetParent(hidden));
  EXPECT_EQ(FALSE, IsWindowVisible(hidden));
  EXPECT_EQ(0u, makeWindow(0xDEAD, WS_CHILD));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  EXPECT_EQ(TRUE, DestroyWindow(hidden));
  EXPECT_EQ(TRUE, DestroyWindow(first));
}

TEST_F(WindowTest, AThreadsEndTakesItsWindows) {
  HWND made = 0;
  // The window belongs to the thread that made it. join() waits for that thread's end, so the
  // cleanup is done before the checks; made keeps the old handle value.
  std::thread([&] { made = makeWindow(); }).join();
  EXPECT_NE(0u, made);
  EXPECT_EQ(FALSE, IsWindow(made));
  // Sending to the dead handle returns 0 at once instead of waiting for a thread that has ended.
  EXPECT_EQ(0, SendMessageW(made, WM_USER, 0, 0));
}

}  // namespace
