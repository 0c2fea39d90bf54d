// StretchToWindow.h - painting a bitmap over a window's whole client area.
//
// Thread safety: any thread, for distinct windows.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/user/usertypes.h"

// Copies the rectangle (0, 0, sourceWidth, sourceHeight) of `bitmap`, stretched, onto the whole
// client area of `window` (SRCCOPY), through a memory context made and deleted here; the bitmap
// is left deselected and valid. Returns 0.
// REQUIRES: `bitmap` is not selected into another context.
int stretchToWindow(HWND window, HBITMAP bitmap, int sourceWidth, int sourceHeight);
