// cursorcount.h - the cursor display count: the cursor shows while the count is not negative.
//
// One count for the process, 0 at start. On a real display (screen.h) the pointer over the
// layer's windows shows or hides by it; otherwise the count is what callers and tests observe.
//
// Thread safety: any thread.
#pragma once

#include "platform/user/usertypes.h"

inline constexpr DWORD CURSOR_SHOWING = 0x00000001;

struct CURSORINFO {
  DWORD cbSize;
  DWORD flags;  // CURSOR_SHOWING while the count is not negative
  HCURSOR hCursor;
  POINT ptScreenPos;
};

// Raises (`show` nonzero) or lowers the count by one; returns the new count.
int ShowCursor(BOOL show);
// Fills flags from the count (cbSize must be sizeof(CURSORINFO), else FALSE).
BOOL GetCursorInfo(CURSORINFO* info);
