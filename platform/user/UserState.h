// UserState.h - the window manager's state: the window and class tables and the threads' queues.
//
// Thread safety: every member of UserState is guarded by its mutex; it is never held while a
// window procedure runs.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kernel/keytable_internal.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/usertypes.h"

namespace kvuser {

struct WindowClass {
  HINSTANCE instance;
  std::u16string name;
  std::string narrowName;  // for CREATESTRUCTA
  UINT style;
  WNDPROC proc;
  bool unicode;
  HCURSOR cursor;
  HBRUSH background;
  ATOM atom;
  int windows = 0;
};

struct Window {
  HWND self;
  std::shared_ptr<WindowClass> windowClass;
  std::shared_ptr<MessageQueue> queue;  // the owning thread's
  WNDPROC proc;
  HWND parent;  // 0 for top-level and message-only windows
  bool messageOnly;
  DWORD style;
  DWORD exStyle;
  RECT rect;  // in the parent's client coordinates (screen for a top-level window)
  LONG_PTR userData = 0;
  LONG_PTR id;
  HINSTANCE instance;
  bool destroying = false;
  std::u16string title{};     // the window name given at creation
  bool invalid = false;       // InvalidateRect marked an area to repaint
  bool erasePending = false;  // ... and asked for the background to be erased first
};

// A window that becomes visible is marked whole for painting, background first, as the real
// system does: UpdateWindow then sends it WM_ERASEBKGND and WM_PAINT.
inline void markShown(Window& window) { window.invalid = window.erasePending = true; }

struct UserState {
  std::mutex mutex;
  kvkernel::KeyTable<Window> windows{0x10000, 2, 0xFFFF0000u, size_t{1} << 20};
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;  // by thread id
};

UserState& userState();

// The windows for which `match` is true. REQUIRES: userState().mutex held.
template <class Match>
std::vector<HWND> windowsWhere(UserState& state, Match match) {
  std::vector<HWND> found;
  state.windows.findIf([&](const Window& window) {
    if (match(window)) found.push_back(window.self);
    return false;
  });
  return found;
}

// Calls visit(window) under the state's lock; false with ERROR_INVALID_WINDOW_HANDLE when `hwnd`
// is not a window.
bool withWindowLocked(HWND hwnd, const std::function<void(Window&)>& visit);
template <class Visit>
bool withWindow(HWND hwnd, Visit visit) {
  return withWindowLocked(hwnd, std::function<void(Window&)>(visit));
}

// The calling thread's queue, made on first use; the thread's end closes it and removes its
// windows.
std::shared_ptr<MessageQueue> currentQueue();
// The queue of thread `threadId`, or null.
std::shared_ptr<MessageQueue> queueOfThread(DWORD threadId);
// Whether `a` and `b` are equal without regard to ASCII case.
bool sameName(std::u16string_view a, std::u16string_view b);

}  // namespace kvuser
