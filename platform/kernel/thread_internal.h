// thread_internal.h - the calling thread's kernel object and cooperative suspension, for the
// platform areas; and the native thread calls that thread.cpp uses.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/kernel/handles_internal.h"

namespace kvkernel {

// The calling thread's object; a thread that the layer did not start gets one on first use.
ObjectRef currentThreadObject();
// Blocks the calling thread while SuspendThread holds it. Every layer call that may block calls
// it on entry (and a wait on exit too), which is where a suspended thread stops.
void parkIfSuspended();

// Runs the thread described by `start` (a block made by _beginthreadex) on the new thread.
void runLayerThread(void* start);

// Starts a detached native thread running runLayerThread(start). Returns 0 or an errno value.
int startNativeThread(void* start);
[[noreturn]] void exitNativeThread();
DWORD nativeThreadId();
DWORD nativeProcessId();
// Best effort: gives thread `tid` the scheduling weight of a Win32 priority; failures are ignored.
void applyNativePriority(DWORD tid, int priority);

}  // namespace kvkernel
