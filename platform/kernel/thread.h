// thread.h - threads started through the C run time, their exit codes, priorities and suspension.
//
// A thread handle is waitable: it is signalled when the thread ends and stays valid until closed.
// A thread that the layer did not start (the main thread) has a thread object too, made on first
// use (GetCurrentThread, DuplicateHandle of it), signalled when that thread ends.
// Suspension is cooperative: a suspended thread stops at its next layer call (on entry to and
// before returning from a wait or Sleep, on entry to EnterCriticalSection) until its count
// returns to 0. Priorities are stored and reported; they never make a call fail. They are also
// mapped to the thread's nice value, best effort: raising one needs privileges, and without them
// the thread keeps its weight.
//
// Thread safety: any thread, any handle.
#pragma once

#include "platform/kernel/base/types.h"

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
inline constexpr DWORD CREATE_SUSPENDED = 0x4;

using ThreadStartRoutine = unsigned (*)(void* arg);

// Starts `start(arg)` on a new thread. Returns the thread handle (0 on failure, with the last
// error set: ERROR_INVALID_PARAMETER for a null `start`) and stores the thread id in `*threadId`
// when given. `security` and `stackSize` are accepted and ignored; `flags` may hold
// CREATE_SUSPENDED (the thread starts once ResumeThread brings its count to 0).
uintptr_t _beginthreadex(void* security, unsigned stackSize, ThreadStartRoutine start, void* arg, unsigned flags,
                         unsigned* threadId);
// Ends the calling thread with `exitCode` (C++ unwinding runs); the handle becomes signalled.
[[noreturn]] void _endthreadex(unsigned exitCode);
[[noreturn]] void ExitThread(DWORD exitCode);

// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// One of the THREAD_PRIORITY_ values above (not ERROR_RETURN), else FALSE with
// ERROR_INVALID_PARAMETER.
BOOL SetThreadPriority(HANDLE thread, int priority);
// THREAD_PRIORITY_ERROR_RETURN for an unknown handle.
int GetThreadPriority(HANDLE thread);
// Return the previous suspend count, or (DWORD)-1 with the last error set.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);
// Not offered: returns FALSE with ERROR_NOT_SUPPORTED.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

// The kernel's thread id (gettid).
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// The thread id of `thread`, 0 for an unknown handle.
DWORD GetThreadId(HANDLE thread);
