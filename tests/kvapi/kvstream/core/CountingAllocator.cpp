// CountingAllocator.cpp - the replaced global operator new and delete of the kvstream tests.
#include "tests/kvapi/kvstream/core/CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {
// Per thread, so that a test counts only what its own thread allocates.
thread_local uint64_t count = 0;
}  // namespace

uint64_t allocationCount() { return count; }

void* operator new(std::size_t size) {
  ++count;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
