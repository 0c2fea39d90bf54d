// FileViews.h - views of file regions in memory, placed at the system's allocation granularity
// for the caller, and their release.
//
// A caller maps any offset: the view starts at the granularity boundary below it and the address
// handed out points at the offset itself. A process-wide table remembers, for each address
// handed out, the start of its view, so that unmapFile releases the whole view.
//
// Thread safety: any thread; the table is guarded by its own mutex, the granularity is read once
// and kept.
#pragma once

#include <cstdint>

#include "platform/kernel/base/types.h"

// Maps `length` bytes of the open `file` from `offset`, writable or read-only. Raises JSysError
// "GetSystemInfo" (granularity 0), "mmap with length > 4GB" (ERROR_NOT_SUPPORTED, when the view
// from the boundary would pass 32 bits), "CreateFileMapping" or "MapViewOfFile".
void* mapFileRegion(HANDLE file, uint64_t offset, uint64_t length, bool writable);

// Releases the view of `address` (an address mapFileRegion handed out; any other address goes to
// the system unchanged). `length` is not used. Raises JSysError "UnmapViewOfFile".
void unmapFile(void* address, uint64_t length);
