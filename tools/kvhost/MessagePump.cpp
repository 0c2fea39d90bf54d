// MessagePump.cpp - PeekMessage/DispatchMessage with waits for input.
#include "tools/kvhost/MessagePump.h"

#include <algorithm>

#include "platform/kernel/systime.h"
#include "platform/user/messages.h"

namespace {

// Drains the thread's queue one message at a time; pumpUntil also tests a condition and sleeps
// between rounds. The cap on each sleep has the condition asked again even when no message
// arrives, as when another thread makes it true.
constexpr DWORD kLongestWaitMs = 50;

// Dispatches one queued message; false when the queue is empty.
bool dispatchOne() {
  MSG msg;
  if (!PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) return false;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

}  // namespace

void pumpPending() {
  while (dispatchOne()) {
  }
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    bool finished = done();
    while (!finished && dispatchOne()) finished = done();
    if (finished) return true;
    // Unsigned subtraction stays right across the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min(kLongestWaitMs, timeoutMs - elapsed), QS_ALLINPUT);
  }
}
