// input.cpp - the mouse capture and the double-click time.
#include "platform/user/input.h"

#include <atomic>

#include "platform/user/window.h"

namespace {
std::atomic<HWND> captured{0};
}  // namespace

HWND SetCapture(HWND hwnd) { return captured.exchange(hwnd); }

BOOL ReleaseCapture() {
  captured.store(0);
  return TRUE;
}

HWND GetCapture() {
  const HWND hwnd = captured.load();
  return hwnd != 0 && IsWindow(hwnd) ? hwnd : 0;
}

UINT GetDoubleClickTime() { return 500; }
