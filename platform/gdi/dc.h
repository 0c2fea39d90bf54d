// dc.h - device contexts and bitmaps: window and memory contexts, compatible bitmaps, selection
// and deletion.
//
// Every context draws into 32-bit pixels (blue, green, red and an unused byte in memory). A window
// context draws into the window's client area, which is backed by a memory bitmap of the client
// size: the bitmap is made on the window's first GetDC and follows later size changes, keeping
// the pixels of the area the old and new sizes share (the rest reads 0). A memory context draws
// into the bitmap selected into it; it starts with a 1 x 1 stock bitmap, which every memory
// context shares. A bitmap is selected into at most one context at a time.
//
// Thread safety: any thread; every call is serialised by the layer's lock.
#pragma once

#include "platform/gdi/gditypes.h"
#include "platform/user/usertypes.h"

// The context of `hwnd`'s client area. Returns 0 with ERROR_INVALID_WINDOW_HANDLE for no window
// (0 included: there is no screen context).
HDC GetDC(HWND hwnd);
// Releases a context from GetDC of the same window: 1, or 0 when `hdc` is not such a context. The
// window's pixels then go to the real display, when one is used (platform/user/screen.h).
int ReleaseDC(HWND hwnd, HDC hdc);

// A memory context holding the stock bitmap. `hdc` is 0 or any context. Returns 0 with
// ERROR_INVALID_HANDLE for an unknown context.
HDC CreateCompatibleDC(HDC hdc);
// Deletes a memory context; its bitmap is deselected and stays valid. FALSE with
// ERROR_INVALID_HANDLE for an unknown context or a window context.
BOOL DeleteDC(HDC hdc);

// A 32-bit bitmap of width x height pixels, all 0. Returns 0 with ERROR_INVALID_HANDLE for an
// unknown context, ERROR_INVALID_PARAMETER for a size below 1, or ERROR_NOT_ENOUGH_MEMORY.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);

// Selects the bitmap `object` into the memory context `hdc` and returns the bitmap selected
// before. Returns 0 with ERROR_INVALID_HANDLE for an unknown context or bitmap, and with
// ERROR_INVALID_PARAMETER for a window context or a bitmap selected into another context.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Deletes a bitmap, a region or a brush (region.h, brush.h). TRUE for the stock bitmap and the
// stock brushes, which stay. FALSE with ERROR_INVALID_HANDLE for
// an unknown object, and with ERROR_BUSY while the bitmap is selected into a context.
BOOL DeleteObject(HGDIOBJ object);
