// paint.cpp - the repaint marks of windows and UpdateWindow.
#include "platform/user/paint.h"

#include <utility>

#include "platform/user/UserState.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

using kvuser::Window;

// Keeps two flags per window and turns them into messages. An erase request stays pending through
// later calls without `erase`, until ValidateRect or UpdateWindow clears it. UpdateWindow sends
// the erase message before the paint message and itself leaves `invalid` set.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  return kvuser::withWindow(hwnd,
                            [&](Window& w) {
                              w.invalid = true;
                              w.erasePending = w.erasePending || erase != FALSE;
                            })
             ? TRUE
             : FALSE;
}

BOOL ValidateRect(HWND hwnd, const RECT*) {
  return kvuser::withWindow(hwnd, [](Window& w) { w.invalid = w.erasePending = false; }) ? TRUE : FALSE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  bool invalid = false;
  RECT area{};
  kvuser::withWindow(hwnd, [&](Window& w) {
    invalid = w.invalid;
    // Moved to a zero origin: a window from (100, 50) to (300, 200) gives {0, 0, 200, 150}.
    if (invalid) area = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  });
  if (rect != nullptr) *rect = area;
  return invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool invalid = false;
  bool erase = false;
  if (!kvuser::withWindow(hwnd, [&](Window& w) {
        invalid = w.invalid;
        // Taken and cleared in one step, so one request sends one erase message.
        erase = std::exchange(w.erasePending, false);
      }))
    return FALSE;
  if (erase) SendMessageW(hwnd, WM_ERASEBKGND, 0, 0);
  if (invalid) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}
