// sync.h - events, semaphores, waitable timers and the waits on them, with Win32 semantics.
//
// Thread safety: every function may be called from any thread on any handle.
#pragma once

#include "platform/kernel/types.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Events. A satisfied wait on an auto-reset event clears it, so one Set wakes exactly one waiter.
// `name` may be null; a second create with the same name opens the same event and sets
// ERROR_ALREADY_EXISTS. Returns 0 with the last error set on failure.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL PulseEvent(HANDLE event);

// Semaphores. ReleaseSemaphore beyond the maximum fails with ERROR_TOO_MANY_POSTS and changes
// nothing; `previousCount` (may be null) receives the count before the release.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// Waitable timers. `dueTime` negative = relative in 100-ns units, positive = absolute FILETIME,
// 0 = at once; `periodMs` 0 = once. Cancel stops future ticks but leaves a pending signal.
// The completion routine is not supported (must be null).
using PTIMERAPCROUTINE = void (*)(LPVOID arg, DWORD low, DWORD high);
HANDLE CreateWaitableTimerA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, LPCSTR name);
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG periodMs,
                      PTIMERAPCROUTINE completion, LPVOID completionArg, BOOL resume);
BOOL CancelWaitableTimer(HANDLE timer);

// Waits until `h` is signalled or `timeoutMs` passes (INFINITE = no limit, 0 = poll).
// Returns WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the thread's last error set.
// Events, semaphores, timers and threads are waitable.
DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs);

// Waits until any (waitAll FALSE) or all (waitAll TRUE, acquired atomically) of `handles` are
// signalled or `timeoutMs` passes. Returns WAIT_OBJECT_0 + the lowest signalled index,
// WAIT_OBJECT_0 when all are signalled, WAIT_TIMEOUT, or WAIT_FAILED with the last error set
// (ERROR_INVALID_PARAMETER for count 0 or above MAXIMUM_WAIT_OBJECTS, ERROR_INVALID_HANDLE).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);
