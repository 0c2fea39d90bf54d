// handles.h - closing and duplicating kernel handles.
#pragma once

#include "platform/kernel/types.h"

inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

// Releases the handle; the object lives on while other handles or a wait still refer to it.
// Returns FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE h);

// The pseudo handles of the calling process and thread (never closed).
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

// Makes `*target` a new handle to the object of `source` (same process only).
// Returns FALSE with ERROR_INVALID_HANDLE for an unknown source or a foreign process handle.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);
