/*
 * Exercises message queues, sends between threads and waits for input, with the fixture's windows
 * recording what arrives, in which order and on which thread. A window is served by the thread
 * that made it, so a test makes its window on the receiving thread, lets another thread post or
 * send, and then pumps on the owner. Other tests read the queue directly, and there each call
 * depends on what the ones before it removed or merely looked at, so their order matters. The last
 * test needs no window and checks only how values are packed into parameters.
 */
#include "platform/user/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "tests/platform/user/UserTest.h"

namespace {

using MessageTest = UserTest;

TEST_F(MessageTest, PostsFromAWorkerAreDispatchedOnTheCreatingThreadInOrder) {
  const HWND hwnd = makeWindow(HWND_MESSAGE);
  clearReceived();
  constexpr int kPosts = 50;
  std::thread worker([hwnd] {
    // Both parameters carry the index, so a lost, doubled or reordered post shows up: the fourth
    // message must hold 3 and -3.
    for (int i = 0; i < kPosts; ++i) PostMessageW(hwnd, WM_USER + 3, static_cast<WPARAM>(i), -i);
  });
  worker.join();
  // The worker has ended by now, so posting did not depend on the owner; nothing is recorded until
  // this pump dispatches the queue.
  EXPECT_TRUE(kvtest::pumpMessagesUntil([&] { return received({WM_USER + 3}).size() == kPosts; }, 5000));
  const std::vector<Received> got = received({WM_USER + 3});
  ASSERT_EQ(size_t{kPosts}, got.size());
  for (int i = 0; i < kPosts; ++i) {
    EXPECT_EQ(static_cast<WPARAM>(i), got[i].wParam);
    EXPECT_EQ(-i, got[i].lParam);
    EXPECT_EQ(GetCurrentThreadId(), got[i].threadId);
  }
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
}

TEST_F(MessageTest, ACrossThreadSendBlocksUntilTheOwnerHandlesIt) {
  const HWND hwnd = makeWindow(HWND_MESSAGE);
  // A result that DefWindowProc would not give for this message shows that the sender gets the
  // procedure's own answer back.
  answer(WM_USER + 7, 1234);
  std::atomic<bool> returned{false};
  LRESULT result = 0;
  DWORD senderThread = 0;
  std::thread sender([&] {
    senderThread = GetCurrentThreadId();
    result = SendMessageW(hwnd, WM_USER + 7, 5, 6);
    returned = true;
  });
  // Sleeping does not serve the queue, so the send stays blocked. A sender that starts late passes
  // this check as well.
  Sleep(50);
  EXPECT_FALSE(returned) << "the owner has not looked at its queue yet";
  // The pump must come before the join: the sender waits for this thread, and joining first would
  // make each wait for the other.
  EXPECT_TRUE(kvtest::pumpMessagesUntil([&] { return returned.load(); }, 5000));
  sender.join();
  EXPECT_EQ(1234, result);
  const std::vector<Received> got = received({WM_USER + 7});
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(GetCurrentThreadId(), got[0].threadId) << "handled on the owner's thread";
  EXPECT_NE(senderThread, got[0].threadId);
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
}

TEST_F(MessageTest, SendsAreHandledWhileTheTargetIsItselfSending) {
  // Each thread's window sends to the other's while the other is blocked in a send of its own.
  const HWND mine = makeWindow(HWND_MESSAGE);
  // Set once `theirs` holds a window, so this thread does not send to handle 0.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> theirs{0};
  std::atomic<bool> stop{false};
  std::thread other([&] {
    theirs = makeWindow(HWND_MESSAGE);
    SetEvent(ready);
    // Blocks until the main thread serves it, either inside its own send or in its later pump.
    // Both sends expect 0, the default procedure's answer.
    EXPECT_EQ(0, SendMessageW(mine, WM_USER + 1, 0, 0));
    kvtest::pumpMessagesUntil([&] { return stop.load(); }, 5000);
    // A window can be destroyed only by the thread that made it, so this cannot be left to the
    // main thread.
    DestroyWindow(theirs);
  });
  WaitForSingleObject(ready, 5000);
  EXPECT_EQ(0, SendMessageW(theirs, WM_USER + 2, 0, 0)) << "no deadlock";
  // The message may already have been handled during the send above; then the condition holds at
  // once.
  kvtest::pumpMessagesUntil([&] { return received({WM_USER + 1}).size() == 1; }, 5000);
  // Set before the post: a pump woken first would still read false and go back to waiting.
  stop = true;
  PostMessageW(theirs, WM_NULL, 0, 0);  // wakes its pump to see `stop`
  other.join();
  CloseHandle(ready);
  EXPECT_EQ(1u, received({WM_USER + 2}).size());
  EXPECT_EQ(TRUE, DestroyWindow(mine));
}

TEST_F(MessageTest, AThreadsFirstCallMayDispatchAnotherThreadsMessage) {
  // The dispatching thread has no queue yet; dispatching makes it and must not hang doing so.
  const HWND hwnd = makeWindow(HWND_MESSAGE);
  clearReceived();
  std::atomic<bool> returned{false};
  // Starts at -1 so that the 0 expected below must come from DispatchMessageW.
  LRESULT result = -1;
  std::thread fresh([&] {
    const MSG msg{hwnd, WM_USER + 4, 0, 0, 0, {0, 0}};
    result = DispatchMessageW(&msg);
    returned = true;
  });
  // Polls for up to 500 x 10 ms instead of joining, since joining a hung thread would hang the
  // test too.
  for (int i = 0; i < 500 && !returned; ++i) Sleep(10);
  if (!returned) {
    ADD_FAILURE() << "DispatchMessageW hung on a thread without a queue";
    std::_Exit(1);  // the hung thread holds the window manager's lock
  }
  fresh.join();
  EXPECT_EQ(0, result) << "another thread's window";
  EXPECT_TRUE(received({WM_USER + 4}).empty());
  EXPECT_EQ(TRUE, DestroyWindow(hwnd));
}

TEST_F(MessageTest, FiltersQuitAndPeekWithoutRemoving) {
  const HWND first = makeWindow(HWND_MESSAGE);
  const HWND second = makeWindow(HWND_MESSAGE);
  PostMessageW(first, WM_USER + 1, 1, 0);
  PostMessageW(second, WM_USER + 2, 2, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 3, 0);
  PostQuitMessage(7);
  MSG msg{};
  // PM_NOREMOVE leaves the message queued, so the next call finds it again and removes it. The
  // third call then finds nothing, although messages for others and the quit are still pending.
  EXPECT_EQ(TRUE, PeekMessageW(&msg, second, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(WM_USER + 2u, msg.message);
  EXPECT_EQ(TRUE, PeekMessageW(&msg, second, 0, 0, PM_REMOVE));
  EXPECT_EQ(FALSE, PeekMessageW(&msg, second, 0, 0, PM_REMOVE));
  // A window filter of -1 selects only messages posted to the thread itself, whose hwnd is 0.
  EXPECT_EQ(TRUE, PeekMessageW(&msg, static_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(WM_USER + 3u, msg.message);
  EXPECT_EQ(0u, msg.hwnd);
  EXPECT_EQ(FALSE, PeekMessageW(&msg, 0, WM_USER + 5, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(1, GetMessageW(&msg, 0, 0, 0)) << "WM_QUIT comes after the posted messages";
  EXPECT_EQ(first, msg.hwnd);
  // GetMessageW returns 0 for WM_QUIT, which ends an ordinary message loop; wParam carries the
  // exit code given to PostQuitMessage.
  EXPECT_EQ(0, GetMessageW(&msg, 0, 0, 0));
  EXPECT_EQ(WM_QUIT, msg.message);
  EXPECT_EQ(7u, msg.wParam);
  // An invalid window gives -1, not 0, so a loop that tests only for nonzero would take the error
  // for a message.
  EXPECT_EQ(-1, GetMessageW(&msg, 0xDEAD, 0, 0));
  EXPECT_EQ(TRUE, DestroyWindow(first));
  EXPECT_EQ(TRUE, DestroyWindow(second));
  EXPECT_EQ(FALSE, PostThreadMessageW(0xFFFFFFF0u, WM_USER, 0, 0));
  EXPECT_EQ(ERROR_INVALID_THREAD_ID, GetLastError());
}

TEST_F(MessageTest, MsgWaitWakesForNewInputOrAHandle) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  MSG msg{};
  // A look marks what is queued as seen, so older input cannot cut the wait below short.
  PeekMessageW(&msg, 0, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT));

  const DWORD self = GetCurrentThreadId();
  // Joined at once, so the message is already queued when the wait starts and the wait must notice
  // input that came before it.
  std::thread([self] { PostThreadMessageW(self, WM_USER, 0, 0); }).join();
  // Index 1, one past the single handle, stands for input; index 0 would be the event.
  EXPECT_EQ(WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT));
  PeekMessageW(&msg, 0, WM_USER + 1, WM_USER + 1, PM_REMOVE);  // looks, leaves WM_USER queued
  EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT))
      << "input left queued does not wake again";
  SetEvent(event);
  EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT));
  // Takes out the WM_USER left above so that it does not stay in this thread's queue for later
  // tests.
  EXPECT_EQ(TRUE, PeekMessageW(&msg, 0, 0, 0, PM_REMOVE));
  CloseHandle(event);
}

TEST(MessageParameters, PackCoordinatesAsUnsignedHalvesAndReadThemBackSigned) {
  // Each half keeps the low 16 bits: -288 is stored as 65536 - 288 = 65248, and reading it back as
  // a signed 16-bit value gives -288 again.
  const struct {
    int x;
    int y;
    WORD low;
    WORD high;
  } cases[] = {{0, 0, 0, 0}, {-1, 5, 65535, 5}, {359, -288, 359, 65248}, {32767, -32768, 32767, 32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const LPARAM packed = MAKELPARAM(c.x, c.y);
    EXPECT_EQ(c.low, LOWORD(packed));
    EXPECT_EQ(c.high, HIWORD(packed));
    EXPECT_EQ(c.x, GET_X_LPARAM(packed));
    EXPECT_EQ(c.y, GET_Y_LPARAM(packed));
  }
  // The key flag in the low half must not disturb the signed delta in the high half.
  EXPECT_EQ(-WHEEL_DELTA, GET_WHEEL_DELTA_WPARAM(MAKEWPARAM(0x0008, -WHEEL_DELTA)));
  EXPECT_EQ(2 * WHEEL_DELTA, GET_WHEEL_DELTA_WPARAM(MAKEWPARAM(0, 2 * WHEEL_DELTA)));
}

}  // namespace
