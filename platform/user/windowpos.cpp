// windowpos.cpp - visibility, position, size and parent of windows.
#include <algorithm>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/user/UserState.h"
#include "platform/user/messages.h"
#include "platform/user/screen.h"
#include "platform/user/window.h"

namespace {

using kvuser::UserState;
using kvuser::Window;

// The screen position of the client origin of `hwnd`. REQUIRES: the state's lock.
POINT originOf(UserState& state, HWND hwnd) {
  POINT origin{0, 0};
  // A window's rect is relative to its parent, so the walk adds left and top at each level until a
  // window without a parent: a child at (10, 20) in a parent at (100, 200) gives (110, 220). A
  // handle that is not in the table gives (0, 0), so callers look it up first to tell the two
  // apart.
  for (const Window* window = state.windows.find(hwnd); window != nullptr;
       window = window->parent == 0 ? nullptr : state.windows.find(window->parent)) {
    origin.x += window->rect.left;
    origin.y += window->rect.top;
  }
  return origin;
}

// Changes the rectangle and visibility as SetWindowPos flags ask; WM_SIZE after a size change.
BOOL place(HWND hwnd, int x, int y, int width, int height, UINT flags) {
  bool resized = false;
  LONG newWidth = 0;
  LONG newHeight = 0;
  // The new size and the resized flag live outside the lambda because WM_SIZE goes out only after
  // withWindow has returned.
  const bool found = kvuser::withWindow(hwnd, [&](Window& w) {
    RECT& r = w.rect;
    const LONG oldWidth = r.right - r.left;
    const LONG oldHeight = r.bottom - r.top;
    // A negative width or height becomes 0, so right never falls below left through this path.
    newWidth = (flags & SWP_NOSIZE) != 0 ? oldWidth : std::max(width, 0);
    newHeight = (flags & SWP_NOSIZE) != 0 ? oldHeight : std::max(height, 0);
    if ((flags & SWP_NOMOVE) == 0) {
      r.left = x;
      r.top = y;
    }
    // Right and bottom are rebuilt even under SWP_NOSIZE, because a move alone must carry them
    // along: (10, 10, 110, 60) moved to (30, 40) becomes (30, 40, 130, 90).
    r.right = r.left + newWidth;
    r.bottom = r.top + newHeight;
    // Compared with the old size, so a call that repeats the current size sends no WM_SIZE.
    resized = newWidth != oldWidth || newHeight != oldHeight;
    // Must run before the next line sets WS_VISIBLE: the bit still tells whether the window was
    // hidden, and markShown is for that change only.
    if ((flags & SWP_SHOWWINDOW) != 0 && !w.messageOnly && (w.style & WS_VISIBLE) == 0) kvuser::markShown(w);
    if ((flags & SWP_SHOWWINDOW) != 0 && !w.messageOnly) w.style |= WS_VISIBLE;
    // Applied last, so a call with both the show and the hide flag leaves the window hidden.
    if ((flags & SWP_HIDEWINDOW) != 0) w.style &= ~WS_VISIBLE;
  });
  if (!found) return FALSE;
  kvuser::windowChanged(hwnd);
  if (resized) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(newWidth, newHeight));
  return TRUE;
}

}  // namespace

// Every command but SW_HIDE has the same effect, setting WS_VISIBLE unless the window is
// message-only. The result is the earlier visibility, not success, so an unknown handle gives
// FALSE just as a hidden window does.
BOOL ShowWindow(HWND hwnd, int command) {
  bool wasVisible = false;
  kvuser::withWindow(hwnd, [&](Window& w) {
    wasVisible = (w.style & WS_VISIBLE) != 0;
    if (command != SW_HIDE && !w.messageOnly && !wasVisible) kvuser::markShown(w);
    if (command == SW_HIDE)
      w.style &= ~WS_VISIBLE;
    else if (!w.messageOnly)
      w.style |= WS_VISIBLE;
  });
  kvuser::windowChanged(hwnd);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  const Window* window = state.windows.find(hwnd);
  // Needed apart from the loop, which would run zero times for an unknown handle and fall through
  // to TRUE.
  if (window == nullptr) return FALSE;
  // A window counts as visible only if each ancestor is too; one hidden parent hides the whole
  // subtree without changing the children's own style bits.
  for (; window != nullptr; window = window->parent == 0 ? nullptr : state.windows.find(window->parent))
    if ((window->style & WS_VISIBLE) == 0) return FALSE;
  return TRUE;
}

// Passes neither SWP_NOMOVE nor SWP_NOSIZE, so position and size are both applied. The last
// argument is ignored.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return place(hwnd, x, y, width, height, SWP_NOZORDER);
}

// The second argument is ignored: only position, size and visibility are handled, with no stacking
// order.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) {
  return place(hwnd, x, y, width, height, flags);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The client area is as large as the whole window rect and starts at (0, 0), since no frame is
  // modelled.
  return kvuser::withWindow(hwnd,
                            [&](const Window& w) {
                              *rect = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
                            })
             ? TRUE
             : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  const Window* const window = state.windows.find(hwnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The origin already includes the window's own left and top, so only width and height are added
  // to it: a child (10, 20, 60, 50) in a parent at (100, 200) gives (110, 220, 160, 250).
  const POINT origin = originOf(state, hwnd);
  *rect = RECT{origin.x, origin.y, origin.x + window->rect.right - window->rect.left,
               origin.y + window->rect.bottom - window->rect.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  if (point == nullptr || state.windows.find(hwnd) == nullptr) {
    // When both arguments are bad, the null pointer decides the error code.
    SetLastError(point == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const POINT origin = originOf(state, hwnd);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  UserState& state = kvuser::userState();
  std::lock_guard hold(state.mutex);
  if (point == nullptr || state.windows.find(hwnd) == nullptr) {
    SetLastError(point == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Exact inverse of ClientToScreen: the same origin is subtracted, so a point sent through both
  // comes back unchanged while no window moves.
  const POINT origin = originOf(state, hwnd);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  HWND previous = 0;
  {
    // The inner block ends the lock's scope before the windowChanged calls below.
    UserState& state = kvuser::userState();
    std::lock_guard hold(state.mutex);
    Window* const window = state.windows.find(hwnd);
    if (window == nullptr || (newParent != 0 && state.windows.find(newParent) == nullptr)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Climbs from the new parent to its root. Meeting hwnd there, or as newParent itself, would
    // close a loop in the parent chain, and the walks in originOf and IsWindowVisible would never
    // end.
    for (HWND ancestor = newParent; ancestor != 0; ancestor = state.windows.find(ancestor)->parent) {
      if (ancestor == hwnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
    }
    previous = window->parent;
    window->parent = newParent;
    // A message-only window becomes an ordinary one here, even with newParent 0, and can be made
    // visible from then on.
    window->messageOnly = false;
  }
  // Both the old parent and the moved window are reported; a former top-level window has no old
  // parent to report.
  if (previous != 0) kvuser::windowChanged(previous);
  kvuser::windowChanged(hwnd);
  return previous;
}

HWND GetParent(HWND hwnd) {
  HWND parent = 0;
  kvuser::withWindow(hwnd, [&](const Window& w) { parent = w.parent; });
  return parent;
}
