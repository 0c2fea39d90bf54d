// specialdirs.h - the directories a process asks the system for: current, temporary, Windows.
//
// They are returned as Linux paths (they come back into the layer's calls unchanged). Each
// returns the length copied without the terminator, or, when `buffer` (of `size` units) is too
// small, the size needed with the terminator; 0 with the last error set on failure.
//
// Thread safety: any thread; the current directory is the process's, shared by every thread.
#pragma once

#include "platform/kernel/base/types.h"

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
// Makes `pathName` the current directory. ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND.
BOOL SetCurrentDirectoryW(LPCWSTR pathName);

// $TMPDIR, or /tmp when it is unset or empty, ending in one '/'. Whether the directory exists is
// not checked.
DWORD GetTempPathW(DWORD size, LPWSTR buffer);

// The Windows directory (drive_table.h: configured, else $KV_ROOT/C/WINNT) in the ANSI code page
// (Windows-1252); ERROR_INVALID_NAME when it holds a character that the code page lacks.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
