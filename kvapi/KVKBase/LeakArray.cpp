// LeakArray.cpp - the allocator calls behind LeakArray.
#include "kvapi/KVKBase/LeakArray.h"

#include <new>

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

// Turns a null from leakMalloc into std::bad_alloc, and gives the LeakArray template its release
// call.
void* leakAllocOrThrow(size_t size) {
  void* block = leakMalloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void leakFreeBlock(void* block) { leakFree(block); }
