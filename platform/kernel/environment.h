// environment.h - the process environment as a Windows environment block, and %NAME% expansion.
//
// The environment is the process's own (the C library's environ): names are case-sensitive and
// values are UTF-8 text.
//
// Thread safety: any thread, as long as no thread changes the environment (setenv, putenv) at
// the same time.
#pragma once

#include "platform/kernel/base/types.h"

using LPCH = CHAR*;

// A new block of "NAME=value" texts, each ending with a 0 byte, in the order of the process
// environment, followed by one more 0 byte (an empty environment gives two 0 bytes). Release it
// with FreeEnvironmentStringsA. Returns null with ERROR_NOT_ENOUGH_MEMORY when no block can be
// allocated.
LPCH GetEnvironmentStringsA();
// Releases a block of GetEnvironmentStringsA. FALSE with ERROR_INVALID_PARAMETER for null.
BOOL FreeEnvironmentStringsA(LPCH block);

// Copies `source` into `destination` (`size` WCHARs), replacing each %NAME% whose NAME is set in
// the environment by its value. A reference to a name that is not set, and a '%' without a
// closing one, stay as they are. Returns the length of the expansion + 1 (its terminator); when
// that is more than `size`, nothing is written. Returns 0 with ERROR_INVALID_PARAMETER for a
// null `source`.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
