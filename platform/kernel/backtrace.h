// backtrace.h - the return addresses on the calling thread's stack, and the loaded module that
// holds an address.
//
// Both calls take no lock of the layer, make no heap call of their own (but for the path of the
// executable, when asked for) and leave the thread's last error alone, so that the heap functions
// of a library may call them.
//
// Thread safety: any thread.
#pragma once

#include <cstdint>

#include "platform/kernel/base/types.h"

// Stores in `backTrace` at most `framesToCapture` return addresses of the calling thread, newest
// first, after dropping the newest `framesToSkip`; with `framesToSkip` 0 the first is the return
// address into the caller of RtlCaptureStackBackTrace. At most 256 frames are walked, skipped ones
// included. No hash of the trace is made: `backTraceHash`, when not null, receives 0. Returns the
// number of addresses stored (0 when the stack has no more frames).
USHORT RtlCaptureStackBackTrace(ULONG framesToSkip, ULONG framesToCapture, LPVOID* backTrace, ULONG* backTraceHash);

// Finds the loaded module, the host executable or a shared library, whose mapping holds
// `address`. Returns FALSE when none does. Otherwise stores the lowest address the module maps
// in *base and, when `path` is not null, its file path into the `size`-byte buffer `path`, cut to
// size - 1 characters and terminated: the absolute path of the executable, or the path a shared
// library was loaded by.
BOOL kvModuleOfAddress(LPCVOID address, LPSTR path, DWORD size, uintptr_t* base);
