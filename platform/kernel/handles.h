// handles.h - closing, duplicating and querying kernel handles.
//
// A handle is a 32-bit key into the process-wide handle table. Closed keys are not reused until
// the key space wraps, so a stale handle fails with ERROR_INVALID_HANDLE.
//
// Thread safety: any thread, any handle.
#pragma once

#include "platform/kernel/base/types.h"

inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

// Releases the handle; the object lives on while other handles or a wait still refer to it.
// Returns FALSE with ERROR_INVALID_HANDLE for a handle that is not open, TRUE for a pseudo handle.
BOOL CloseHandle(HANDLE h);

// The pseudo handles of the calling process (0xFFFFFFFF) and thread (0xFFFFFFFE), never closed.
// The process pseudo handle names this process in DuplicateHandle; it is not waitable.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

// Makes `*target` a new handle to the object of `source` (same process only); the thread pseudo
// handle gives a real handle to the calling thread. DUPLICATE_CLOSE_SOURCE closes `source`;
// `target` may then be null. Access and inheritance are ignored.
// Returns FALSE with ERROR_INVALID_HANDLE for an unknown source or a foreign process handle.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD desiredAccess,
                     BOOL inheritHandle, DWORD options);

// Succeeds for any open kernel handle, with *flags (may be null) 0: the layer keeps neither the
// inherit nor the protect-from-close flag. ERROR_INVALID_HANDLE otherwise.
BOOL GetHandleInformation(HANDLE object, LPDWORD flags);
