// HostWindow.cpp - subclassing the site's window for its close request.
#include "tools/kvhost/HostWindow.h"

#include "platform/user/messages.h"

// Swaps the window's procedure for one that finds its HostWindow through the window's user data,
// so that pointer is stored before the swap and cleared after the old procedure is back. The
// object must stay at one address while installed.
HostWindow::HostWindow(HWND window)
    : window(window), previous(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC))) {
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostWindow::procedure));
}

HostWindow::~HostWindow() {
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

LRESULT HostWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HostWindow* const self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_CLOSE) {
    self->closing = true;
    // Returning here keeps the close from reaching the previous procedure.
    return 0;
  }
  return self->previous(hwnd, message, wParam, lParam);
}
