// HostWindow.h - the host's hold on the window a control is sited in: a close request (WM_CLOSE,
// as a real window's close button sends) is recorded instead of destroying the window, so the
// host releases the control in order between commands.
//
// Thread safety: the window's thread only.
#pragma once

#include "platform/user/window.h"

class HostWindow {
 public:
  // Takes over `window`'s close requests; every other message goes to its window procedure.
  explicit HostWindow(HWND window);
  // Gives the window its own procedure back.
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND handle() const { return window; }
  // Whether the window was asked to close.
  bool closeRequested() const { return closing; }

 private:
  static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  const HWND window;
  const WNDPROC previous;
  bool closing = false;
};
