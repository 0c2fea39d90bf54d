// taskmem.h - the task allocator: memory that one party allocates and another frees.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

// Null when memory runs out.
void* CoTaskMemAlloc(SIZE_T size);
// As realloc: null `block` allocates; on failure null and `block` unchanged.
void* CoTaskMemRealloc(void* block, SIZE_T size);
// Null does nothing.
void CoTaskMemFree(void* block);
