// WindowInput.cpp - the message sequences of mouse, keyboard and drop input.
#include "tools/kvhost/WindowInput.h"

#include "platform/user/messages.h"
#include "platform/user/shellapi.h"
#include "platform/user/window.h"

namespace {

// Builds mouse, keyboard and file-drop messages and posts them to a window's queue, so the
// functions return before the window has handled them. The mouse functions share keysOf for the
// modifier flags and pointOf for packing the position, and postClick takes its button's messages
// from messagesOf. Posting order matters, because the receiver sees the messages in that order.
struct ButtonMessages {
  UINT down;
  UINT up;
  UINT doubleClick;
  WPARAM held;
};

ButtonMessages messagesOf(MouseButton button) {
  switch (button) {
    case MouseButton::Right: return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, MK_RBUTTON};
    case MouseButton::Middle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, MK_MBUTTON};
    default: return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, MK_LBUTTON};
  }
}

WPARAM keysOf(const MousePoint& point) { return (point.shift ? MK_SHIFT : 0) | (point.ctrl ? MK_CONTROL : 0); }

// Each coordinate keeps its low 16 bits, so negatives survive: -5 is packed as 0xFFFB and reads
// back as -5 when taken as signed.
LPARAM pointOf(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace

void postClick(HWND window, const MousePoint& point, MouseButton button, bool doubleClick) {
  const ButtonMessages messages = messagesOf(button);
  const WPARAM keys = keysOf(point);
  const LPARAM at = pointOf(point.x, point.y);
  PostMessageW(window, WM_MOUSEMOVE, keys, at);
  PostMessageW(window, messages.down, keys | messages.held, at);
  // The held flag is absent here because the button is already up when this message arrives.
  PostMessageW(window, messages.up, keys, at);
  if (!doubleClick) return;
  PostMessageW(window, messages.doubleClick, keys | messages.held, at);
  PostMessageW(window, messages.up, keys, at);
}

void postMouseMove(HWND window, const MousePoint& point) {
  PostMessageW(window, WM_MOUSEMOVE, keysOf(point), pointOf(point.x, point.y));
}

void postWheel(HWND window, const MousePoint& point, int delta) {
  POINT screen = {point.x, point.y};
  ClientToScreen(window, &screen);
  // A negative delta also travels as 16 bits: -120 becomes 0xFF88 in the high word.
  PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(keysOf(point), static_cast<WORD>(delta)), pointOf(screen.x, screen.y));
}

void postKey(HWND window, UINT virtualKey) {
  PostMessageW(window, WM_KEYDOWN, virtualKey, 1);
  // The low bits give a repeat count of 1; the two top bits mark a key that was down and is now
  // released.
  PostMessageW(window, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

void postCharacter(HWND window, UINT code) { PostMessageW(window, WM_CHAR, code, 1); }

bool postDrop(HWND window, int x, int y, const std::vector<std::u16string>& files) {
  POINT at = {x, y};
  HWND target = window;
  while (target != 0 && (GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0) {
    const HWND parent = GetParent(target);
    if (parent != 0) {
      // The point goes through screen coordinates at each step up, so that it is always relative
      // to the window that may receive the drop.
      ClientToScreen(target, &at);
      ScreenToClient(parent, &at);
    }
    target = parent;
  }
  if (target == 0) return false;
  const HDROP drop = DragCreateDrop(files, at, FALSE);
  // A posted handle belongs to the receiver, so it is freed here only when posting fails.
  if (PostMessageW(target, WM_DROPFILES, static_cast<WPARAM>(drop), 0)) return true;
  DragFinish(drop);
  return false;
}
