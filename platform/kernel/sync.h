// sync.h - events, semaphores, waitable timers and the waits on them, with Win32 semantics.
//
// Waits and timers run on the layer's wait clock (monotonic; scaled in tests, test_hooks.h).
// A waiting thread sleeps until an object it waits for changes or its time is up; nothing polls.
// Waits are completed in arrival order, and the signalling thread acquires the objects for the
// waiter, so an auto-reset object goes to exactly one waiter. A thread suspended with
// SuspendThread stops on entry to a wait and before returning from it.
//
// Create calls set ERROR_SUCCESS, or ERROR_ALREADY_EXISTS when they open an existing named
// object. Events, semaphores and timers share one name space, which lives in this process: a
// name ends with the last handle to its object, and a name held by another kind of object gives
// 0 with ERROR_INVALID_HANDLE. Calls on a handle of the wrong kind fail with ERROR_INVALID_HANDLE.
//
// Thread safety: every function may be called from any thread on any handle.
#pragma once

#include "platform/kernel/base/types.h"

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

// Semaphores. CreateSemaphoreA needs 0 <= initial <= maximum and maximum > 0, else it returns 0
// with ERROR_INVALID_PARAMETER. ReleaseSemaphore beyond the maximum fails with
// ERROR_TOO_MANY_POSTS and changes nothing; a count <= 0 fails with ERROR_INVALID_PARAMETER;
// `previousCount` (may be null) receives the count before the release.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// Waitable timers. `dueTime` negative = relative in 100-ns units, positive = absolute FILETIME
// (a time already past signals at once), 0 = at once; `periodMs` 0 = once. Setting a timer
// clears its pending signal; a periodic timer keeps its schedule, and ticks missed while nobody
// waited give one signal. Cancel stops future ticks but leaves a pending signal, including one
// from a tick that came due before the cancel. A completion routine is not supported: FALSE
// with ERROR_NOT_SUPPORTED. A negative period gives ERROR_INVALID_PARAMETER. `resume` is ignored.
using PTIMERAPCROUTINE = void (*)(LPVOID arg, DWORD low, DWORD high);
HANDLE CreateWaitableTimerA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, LPCSTR name);
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG periodMs, PTIMERAPCROUTINE completion,
                      LPVOID completionArg, BOOL resume);
BOOL CancelWaitableTimer(HANDLE timer);

// Waits until `h` is signalled or `timeoutMs` passes (INFINITE = no limit, 0 = poll).
// Returns WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the thread's last error set
// (ERROR_INVALID_HANDLE for a handle that is not open or not waitable).
// Events, semaphores, timers and threads are waitable; the process pseudo handle is not.
DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs);

// Waits until any (waitAll FALSE) or all (waitAll TRUE, acquired atomically) of `handles` are
// signalled or `timeoutMs` passes. Returns WAIT_OBJECT_0 + the lowest signalled index,
// WAIT_OBJECT_0 when all are signalled, WAIT_TIMEOUT, or WAIT_FAILED with the last error set
// (ERROR_INVALID_PARAMETER for count 0 or above MAXIMUM_WAIT_OBJECTS and for one object given
// twice to a wait for all; ERROR_INVALID_HANDLE when any handle is bad). A wait for any may
// name an object twice.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);
