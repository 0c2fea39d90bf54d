// module.h - loading libraries and the host executable's path.
#pragma once

#include "platform/kernel/types.h"

// Loads a shared library. "ntdll.dll" (any case) is a built-in module holding the NT status
// message table. Returns 0 with ERROR_MOD_NOT_FOUND when nothing can be loaded.
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
void* GetProcAddress(HMODULE module, LPCSTR name);
// The full path of `module` (0 = the host executable) into `buffer`, cut to size - 1 and
// terminated. Returns the characters written.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
