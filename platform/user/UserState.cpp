// UserState.cpp - the window manager's state and the per-thread queues.
#include "platform/user/UserState.h"

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/thread.h"
#include "platform/user/screen.h"

namespace kvuser {

namespace {

// Window lookups and the registry of thread queues share one mutex here. currentQueue creates a
// thread's queue on first use and registers it by thread id; the thread_local ThreadQueue undoes
// this at thread end, removing the queue and its windows under the lock and closing the queue
// afterwards.
char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Ends the thread's queue and its windows when the thread ends.
struct ThreadQueue {
  std::shared_ptr<MessageQueue> queue;

  ~ThreadQueue() {
    if (!queue) return;
    UserState& state = userState();
    std::vector<HWND> gone;
    {
      std::lock_guard hold(state.mutex);
      state.queues.erase(queue->threadId());
      // The handles are collected first, so the table is not changed while it is being walked.
      gone = windowsWhere(state, [&](const Window& w) { return w.queue == queue; });
      for (const HWND hwnd : gone) {
        // The class count drops before the removal, while the window can still be reached through
        // the table.
        --state.windows.find(hwnd)->windowClass->windows;
        state.windows.remove(hwnd);
      }
    }
    queue->close();
    for (const HWND hwnd : gone) windowChanged(hwnd);
  }
};

}  // namespace

UserState& userState() {
  static UserState* const state = new UserState;  // outlives the threads' queues at exit
  return *state;
}

bool withWindowLocked(HWND hwnd, const std::function<void(Window&)>& visit) {
  UserState& state = userState();
  std::lock_guard hold(state.mutex);
  Window* const window = state.windows.find(hwnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  // The mutex is not recursive, so `visit` must not call withWindow or anything else that locks
  // the state.
  visit(*window);
  return true;
}

std::shared_ptr<MessageQueue> currentQueue() {
  thread_local ThreadQueue threadQueue;
  if (!threadQueue.queue) {
    threadQueue.queue = std::make_shared<MessageQueue>(GetCurrentThreadId());
    UserState& state = userState();
    std::lock_guard hold(state.mutex);
    state.queues[threadQueue.queue->threadId()] = threadQueue.queue;
  }
  return threadQueue.queue;
}

// The shared pointer keeps the queue usable after its thread ends; post and send then return
// false.
std::shared_ptr<MessageQueue> queueOfThread(DWORD threadId) {
  UserState& state = userState();
  std::lock_guard hold(state.mutex);
  const auto found = state.queues.find(threadId);
  return found == state.queues.end() ? nullptr : found->second;
}

// Units outside A to Z must match exactly, so u'Ä' and u'ä' differ.
bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

}  // namespace kvuser
