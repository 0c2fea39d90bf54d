// FileInfo_test_hooks.h - lets tests make the frame index's allocations fail.
//
// Thread safety: set while no index grows (test set-up and tear-down).
#pragma once

#include <cstddef>

using IndexReallocFunction = void* (*)(void* block, size_t size);

// The allocator of index blocks from now on; null restores std::realloc.
void setIndexReallocForTest(IndexReallocFunction function);
