// native_memory.h - the memory calls under the layer: file views, anonymous pages, processors.
//
// Implemented by native_memory_posix.cpp, the only file that sees the system's headers. Unless
// said otherwise a call returns 0 on success and -errno on failure.
// Thread safety: any thread; the calls keep no state of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvfiles::native {

// Maps `length` bytes of the file open as `fd` from `offset` (a page multiple), shared, readable
// and with `writable` writable.
int mapFileView(int fd, uint64_t offset, size_t length, bool writable, void** address);
// Committed, zeroed, read-write pages at a page boundary.
int allocatePages(size_t length, void** address);
// Releases a view or pages.
int unmapRegion(void* address, size_t length);
// The processors the process may run on (at least 1).
uint32_t processorCount();

}  // namespace kvfiles::native
