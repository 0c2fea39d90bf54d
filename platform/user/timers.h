// timers.h - window timers: WM_TIMER messages at a period.
//
// A timer belongs to the thread of its window (or to the calling thread for a timer without a
// window). When it comes due and the thread's queue holds no posted message, the queue makes one
// WM_TIMER (wParam = the timer's id, lParam = its procedure) and the timer's next time is one
// period later; a timer that comes due while its WM_TIMER still waits makes no second one. Periods
// run on the layer's wait clock (platform/kernel/sync.h).
//
// Thread safety: any thread.
#pragma once

#include "platform/user/usertypes.h"

// Called by DispatchMessage for a WM_TIMER of a timer that has one, in place of the window
// procedure.
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

inline constexpr UINT USER_TIMER_MINIMUM = 10;

// Starts, or restarts with the new period, timer `id` of `hwnd`, and returns `id` (for `hwnd` 0,
// a new id). A period below USER_TIMER_MINIMUM counts as USER_TIMER_MINIMUM. 0 with
// ERROR_INVALID_WINDOW_HANDLE for an unknown window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC proc);
// Stops the timer and removes its WM_TIMER from the queue. FALSE with ERROR_INVALID_PARAMETER
// when there is no such timer.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
