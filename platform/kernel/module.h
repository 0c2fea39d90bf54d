// module.h - loading libraries, their explicit entry, and the host executable's path.
//
// A module handle (and a module's instance handle, the same value) is a 32-bit key into the
// layer's module table, not a kernel handle.
//
// Module entry. A library may define and export, with C linkage,
//   BOOL kvModuleAttach(HINSTANCE instance);   // called right after its first load
//   void kvModuleDetach();                     // called right before its last unload
// in place of an entry run by the dynamic loader (whose order among static initialisers is not
// ours to choose). An attach that answers FALSE refuses the load (the detach still runs). Loads,
// unloads, attaches and detaches of all modules run one at a time under one loader lock, which
// the same thread may take again (an entry may load other libraries, but must not create objects
// of in-process servers, whose activation loads them under a lock of its own). When a library is unloaded, after its
// detach, its resources (resources.h) are forgotten. Libraries still loaded when the process
// exits are not detached.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

using KvModuleAttachFunction = BOOL (*)(HINSTANCE instance);
using KvModuleDetachFunction = void (*)();

// Loads a shared library (dlopen's search rules); a library loaded again gives the same handle,
// which stays valid until as many FreeLibrary calls. "ntdll.dll" (any case) is a built-in module
// holding the NT status message table. Returns 0 with ERROR_MOD_NOT_FOUND when nothing can be
// loaded, ERROR_DLL_INIT_FAILED when its attach refused the load.
HMODULE LoadLibraryA(LPCSTR name);
// Undoes one LoadLibraryA; the last detaches and unloads the library. FALSE with
// ERROR_INVALID_HANDLE for a module that is not loaded.
BOOL FreeLibrary(HMODULE module);
// Null with ERROR_PROC_NOT_FOUND (the built-in module exports nothing) or ERROR_INVALID_HANDLE.
void* GetProcAddress(HMODULE module, LPCSTR name);
// The absolute path of `module` (0 = the host executable) into `buffer`, cut to size - 1 and
// terminated. Returns the characters written; a cut path also sets ERROR_INSUFFICIENT_BUFFER.
// Returns 0 with ERROR_MOD_NOT_FOUND for an unknown module and for the built-in one.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
