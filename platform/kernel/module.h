// module.h - loading libraries and the host executable's path.
//
// A module handle is a 32-bit key into the layer's module table (not a kernel handle).
// Thread safety: any thread.
#pragma once

#include "platform/kernel/types.h"

// Loads a shared library (dlopen's search rules); a library loaded again gives the same handle,
// which stays valid until as many FreeLibrary calls. "ntdll.dll" (any case) is a built-in module
// holding the NT status message table. Returns 0 with ERROR_MOD_NOT_FOUND when nothing can be
// loaded.
HMODULE LoadLibraryA(LPCSTR name);
// FALSE with ERROR_INVALID_HANDLE for a module that is not loaded.
BOOL FreeLibrary(HMODULE module);
// Null with ERROR_PROC_NOT_FOUND (the built-in module exports nothing) or ERROR_INVALID_HANDLE.
void* GetProcAddress(HMODULE module, LPCSTR name);
// The absolute path of `module` (0 = the host executable) into `buffer`, cut to size - 1 and
// terminated. Returns the characters written; a cut path also sets ERROR_INSUFFICIENT_BUFFER.
// Returns 0 with ERROR_MOD_NOT_FOUND for an unknown module and for the built-in one.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
