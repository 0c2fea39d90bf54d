// FullScreenWindow.h - the top-level window that shows the picture full screen, and what its
// window procedure does with input.
//
// The window covers the screen ("KV_FULLSCREEN", topmost, popup, black background). While a
// control is attached (WM_USER+1 .. WM_USER+7) it turns keystrokes into the control's keyboard
// events, forwards mouse buttons and every fourth mouse move to the control window, and lets the
// control repaint on WM_ERASEBKGND when the widget is free. WM_CLOSE is ignored: only the control
// closes the window. There is never more than one full-screen window, so the procedure's state
// (the attached control and the mouse-move counter) is one per process.
//
// Thread safety: the procedure runs on the thread that made the window (the host's thread); its
// state is touched only there.
#pragma once

#include "platform/user/user.h"

// What the full-screen window needs of the control it shows.
class FullScreenClient {
 public:
  // The control window, which receives the forwarded mouse messages.
  virtual HWND controlWindow() const = 0;
  // Fires KeyDown, KeyUp or Char (for WM_KEYDOWN, WM_KEYUP, WM_CHAR) or SysKeyDown or SysKeyUp
  // (WM_SYSKEYDOWN, WM_SYSKEYUP) with `key`.
  virtual void fireKey(UINT message, SHORT key) = 0;
  // Repaints the picture when the widget lock can be taken without waiting; else nothing.
  virtual void refreshIfFree() = 0;

 protected:
  ~FullScreenClient() = default;
};

namespace FullScreenWindow {

inline constexpr char kClassName[] = "KV_FULLSCREEN";
// lParam: the FullScreenClient to attach (handle()); the control's procedure passes its own.
inline constexpr UINT kAttachMessage = WM_USER + 1;
inline constexpr UINT kDetachMessage = WM_USER + 7;

// Registers the class with `procedure` (a class already registered is used as it is) and makes
// the window over the whole screen, visible, owned by the calling thread. Returns the window, or
// 0 when it cannot be made.
HWND create(HINSTANCE instance, WNDPROC procedure);

// The window procedure's work for one message; every handled message answers 0 (system keys
// answer the default procedure's result for WM_CHAR). WM_USER+1 attaches the FullScreenClient
// at lParam, WM_USER+7 detaches it; mouse and key messages do nothing while none is attached.
LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The attached client, null when none.
FullScreenClient* attached();

}  // namespace FullScreenWindow
