// systime.h - the system clock, the performance counter, sleeping and the multimedia timer caps.
//
// All time is read through the layer's clock. Waits, timers and Sleep run on a scaled clock when
// a test sets a time scale (test_hooks.h); production never scales. The readings below are
// never scaled: they tell real time.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

// 100-ns units since 1601-01-01 UTC.
void GetSystemTimeAsFileTime(FILETIME* out);
// A monotonic count (CLOCK_MONOTONIC) and its frequency, 1e9 counts per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* out);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* out);
// Milliseconds since an arbitrary origin (monotonic), wrapping at 2^32.
DWORD GetTickCount();
// Suspends the calling thread for whole milliseconds; 0 yields. A thread suspended with
// SuspendThread stops on entry and before returning.
void Sleep(DWORD ms);
