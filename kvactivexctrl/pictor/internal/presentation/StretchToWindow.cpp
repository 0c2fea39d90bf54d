// StretchToWindow.cpp - one stretched copy of a bitmap onto a window.
#include "kvactivexctrl/pictor/internal/presentation/StretchToWindow.h"

#include "platform/user/window.h"

// Selects the bitmap into a temporary memory context and stretches it over the client area just
// measured, so a resized window is filled at its current size.
int stretchToWindow(HWND window, HBITMAP bitmap, int sourceWidth, int sourceHeight) {
  RECT client{};
  GetClientRect(window, &client);
  const HDC windowDc = GetDC(window);
  const HDC memoryDc = CreateCompatibleDC(windowDc);
  SelectObject(memoryDc, bitmap);
  StretchBlt(windowDc, 0, 0, client.right - client.left, client.bottom - client.top, memoryDc, 0, 0, sourceWidth,
             sourceHeight, SRCCOPY);
  // Deleting the context also ends the bitmap's selection, so the caller can select it elsewhere
  // afterwards.
  DeleteDC(memoryDc);
  ReleaseDC(window, windowDc);
  return 0;
}
