// test_hooks.cpp - the message pump and the window count of test_hooks.h.
#include "platform/user/test_hooks.h"

#include <algorithm>

#include "platform/kernel/clock_internal.h"
#include "platform/user/UserState.h"
#include "platform/user/messages.h"

namespace {
// `done` may turn true through another thread without a message.
constexpr int64_t kRecheckMs = 10;
}  // namespace

// Asks `done` before looking at the clock, so even a timeout of 0 tests the condition once.
bool kvtest::pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const int64_t deadline = kvkernel::waitDeadlineAfterMs(timeoutMs);
  for (;;) {
    if (done()) return true;
    const int64_t now = kvkernel::waitClockNs();
    if (now >= deadline) return false;
    // Rounds up to whole milliseconds: with 1 ns left the wait is 1 ms, where rounding down would
    // give 0 and spin until the deadline.
    const int64_t left = (deadline - now + kvkernel::kNsPerMs - 1) / kvkernel::kNsPerMs;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<int64_t>(left, kRecheckMs)), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Posts the quit again because PM_REMOVE has taken it off the queue, and an outer message
        // loop still has to see it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return done();
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (done()) return true;
    }
  }
}

size_t kvtest::windowCount() {
  kvuser::UserState& state = kvuser::userState();
  // Windows of other threads come and go under this lock.
  std::lock_guard hold(state.mutex);
  return state.windows.size();
}
