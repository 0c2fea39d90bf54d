// windowfind.h - finding a top-level window by class and name.
//
// Thread safety: any thread.
#pragma once

#include "platform/user/usertypes.h"

// A top-level window (not a child, not message-only) of this process whose class name equals
// `className` without regard to ASCII case and whose window name equals `windowName`; a null
// argument matches any. Returns 0 when there is none.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
