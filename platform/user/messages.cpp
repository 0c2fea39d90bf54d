// messages.cpp - posting, sending, retrieving and dispatching messages.
#include "platform/user/messages.h"

#include <algorithm>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/clock_internal.h"
#include "platform/kernel/sync.h"
#include "platform/user/UserState.h"
#include "platform/user/messages_internal.h"
#include "platform/user/timers.h"

namespace kvuser {

namespace {

// Carries messages between threads through one MessageQueue per thread. Posting puts a MSG on the
// target's queue and returns, while sending across threads queues a SentMessage and waits until
// the owner completes it. Both retrieving calls go through retrieve, which runs the window
// procedures of sent messages before it looks for a posted one. The window table is read under the
// UserState mutex, and window procedures run with that lock released. The A and W entry points
// share the same code, so text is not converted between them.
constexpr HWND kThreadMessagesOnly = 0xFFFFFFFFu;

// The queue of the thread that owns `hwnd`, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<MessageQueue> ownerQueue(HWND hwnd) {
  UserState& state = userState();
  std::lock_guard hold(state.mutex);
  const Window* const window = state.windows.find(hwnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The returned shared_ptr keeps the queue alive once the lock is released, even if the window
  // goes away meanwhile.
  return window->queue;
}

// The cast wraps to 0 after about 49.7 days of the wait clock, so compare message times by
// unsigned subtraction.
DWORD nowMs() { return static_cast<DWORD>(kvkernel::waitClockNs() / kvkernel::kNsPerMs); }

// Milliseconds on the wait clock until `deadline` (rounded up), INFINITE for kNever.
DWORD msUntil(int64_t deadline) {
  if (deadline == kvkernel::kNever) return INFINITE;
  const int64_t left = deadline - kvkernel::waitClockNs();
  if (left <= 0) return 0;
  // With 2.1 ms left this gives 3; rounding down could end a wait early and make the calling loops
  // spin on a timeout of 0.
  const int64_t ms = (left + kvkernel::kNsPerMs - 1) / kvkernel::kNsPerMs;
  // A very long but finite wait stops one short of INFINITE, so it still ends.
  return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
}

BOOL post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<MessageQueue> queue = hwnd == 0 ? currentQueue() : ownerQueue(hwnd);
  if (!queue) return FALSE;
  // A queue can be found and still refuse the message; the caller then sees the same error as for
  // an unknown window.
  if (!queue->post(MSG{hwnd, message, wParam, lParam, nowMs(), {0, 0}})) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL postThread(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<MessageQueue> queue = queueOfThread(threadId);
  if (!queue || !queue->post(MSG{0, message, wParam, lParam, nowMs(), {0, 0}})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<MessageQueue> target = ownerQueue(hwnd);
  if (!target) return 0;
  const std::shared_ptr<MessageQueue> own = currentQueue();
  // On the owning thread the procedure is called directly, ahead of anything already queued.
  if (target == own) return callWindowProc(hwnd, message, wParam, lParam);
  const auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = own;
  if (!target->send(sent)) return 0;
  for (;;) {
    // Handling the thread's own sent messages on each round lets two threads send to each other
    // without deadlock: each serves the other's call while its own is pending.
    handleSentMessages(*own);
    if (sent->done) return sent->result;
    WaitForSingleObject(own->sendEvent(), INFINITE);
  }
}

bool validFilterWindow(HWND hwnd) {
  if (hwnd == 0 || hwnd == kThreadMessagesOnly) return true;
  return ownerQueue(hwnd) != nullptr;
}

// PeekMessage and GetMessage: sent messages first, then the next posted message.
bool retrieve(MessageQueue& queue, LPMSG msg, const MessageFilter& filter, bool remove) {
  handleSentMessages(queue);
  return queue.takePosted(msg, filter, remove, kvkernel::waitClockNs());
}

BOOL getMessage(LPMSG msg, HWND hwnd, UINT low, UINT high) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!validFilterWindow(hwnd)) return -1;
  const std::shared_ptr<MessageQueue> queue = currentQueue();
  const MessageFilter filter{hwnd, low, high};
  // A wake is only a hint: the message may have been a sent one or may fail the filter, so the
  // queue is tried again. The timeout ends the wait when the next matching timer is due, since the
  // timer message is made on retrieval.
  while (!retrieve(*queue, msg, filter, true))
    WaitForSingleObject(queue->wakeEvent(), msUntil(queue->nextTimerDue(filter)));
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL peekMessage(LPMSG msg, HWND hwnd, UINT low, UINT high, UINT removeFlags) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!validFilterWindow(hwnd)) return FALSE;
  // Only the PM_REMOVE bit is looked at. WM_QUIT also gives TRUE here, so a peeking loop has to
  // test for it itself.
  return retrieve(*currentQueue(), msg, MessageFilter{hwnd, low, high}, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT dispatch(const MSG* msg) {
  if (msg == nullptr) return 0;
  // A nonzero lParam in WM_TIMER is the timer procedure; it replaces the window procedure and
  // works with hwnd 0 too.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  return msg->hwnd == 0 ? 0 : callWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

}  // namespace

LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  // Before the lock: a thread's first currentQueue() registers its queue under that lock.
  const std::shared_ptr<MessageQueue> own = currentQueue();
  {
    UserState& state = userState();
    std::lock_guard hold(state.mutex);
    const Window* const window = state.windows.find(hwnd);
    // The window may have been destroyed since the message was queued, so it is looked up again
    // for each call.
    if (window == nullptr || window->queue != own) return 0;
    proc = window->proc;
  }
  // Called without the lock, because the procedure may post or send, and that takes the same mutex
  // in ownerQueue.
  return proc(hwnd, message, wParam, lParam);
}

void handleSentMessages(MessageQueue& queue) {
  // Each message taken is completed even when its window is gone: callWindowProc then returns 0,
  // and that becomes the sender's result.
  while (const std::shared_ptr<SentMessage> sent = queue.takeSent())
    completeSent(*sent, callWindowProc(sent->hwnd, sent->message, sent->wParam, sent->lParam));
}

}  // namespace kvuser

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return kvuser::post(hwnd, message, wParam, lParam);
}
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return kvuser::post(hwnd, message, wParam, lParam);
}
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return kvuser::postThread(threadId, message, wParam, lParam);
}
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return kvuser::postThread(threadId, message, wParam, lParam);
}
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return kvuser::send(hwnd, message, wParam, lParam);
}
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return kvuser::send(hwnd, message, wParam, lParam);
}
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return kvuser::getMessage(msg, hwnd, filterMin, filterMax);
}
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return kvuser::getMessage(msg, hwnd, filterMin, filterMax);
}
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  return kvuser::peekMessage(msg, hwnd, filterMin, filterMax, removeFlags);
}
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  return kvuser::peekMessage(msg, hwnd, filterMin, filterMax, removeFlags);
}
BOOL TranslateMessage(const MSG* msg) {
  return msg != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}
LRESULT DispatchMessageA(const MSG* msg) { return kvuser::dispatch(msg); }
LRESULT DispatchMessageW(const MSG* msg) { return kvuser::dispatch(msg); }

void PostQuitMessage(int exitCode) { kvuser::currentQueue()->quit(exitCode); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD) {
  // One slot is kept for the queue's wake event, so `count` can be at most MAXIMUM_WAIT_OBJECTS -
  // 1.
  if (count >= MAXIMUM_WAIT_OBJECTS || (count != 0 && handles == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (waitAll) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  const std::shared_ptr<kvuser::MessageQueue> queue = kvuser::currentQueue();
  std::vector<HANDLE> all(handles, handles + count);
  // Placed last, the wake event has index `count`: with two handles, queued input returns
  // WAIT_OBJECT_0 + 2.
  all.push_back(queue->wakeEvent());
  // Fixed once, so further rounds of the loop don't extend the caller's timeout.
  const int64_t deadline = kvkernel::waitDeadlineAfterMs(timeoutMs);
  for (;;) {
    const int64_t timerDue = queue->nextTimerDue(kvuser::MessageFilter{});
    const DWORD result =
        WaitForMultipleObjects(count + 1, all.data(), FALSE, kvuser::msUntil(std::min(deadline, timerDue)));
    if (result != WAIT_TIMEOUT) return result;
    // A timer due at 40 ms in a 100 ms wait counts as input; one due exactly at the deadline gives
    // WAIT_TIMEOUT.
    if (timerDue <= kvkernel::waitClockNs() && timerDue < deadline) return WAIT_OBJECT_0 + count;
    if (kvkernel::waitClockNs() >= deadline) return WAIT_TIMEOUT;
  }
}
