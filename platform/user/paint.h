// paint.h - the area of a window waiting to be repainted: marking, clearing and reading it.
//
// A window has no pixels of its own here: the area is kept as a whole-window flag with an erase
// flag beside it. UpdateWindow (window.h) sends the messages that repaint it.
//
// Thread safety: any thread.
#pragma once

#include "platform/user/usertypes.h"

// Marks the window (`rect` is not read: the whole client area) for repainting, and for erasing
// first when `erase` is TRUE. FALSE with ERROR_INVALID_WINDOW_HANDLE for no window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Clears the mark (`rect` is not read). FALSE with ERROR_INVALID_WINDOW_HANDLE for no window.
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// TRUE when an area is marked; `rect` (may be null) gets the client rectangle then, else empty.
// `erase` is not read. FALSE for no window too.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
