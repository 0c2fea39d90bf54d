// HeapRouting.cpp - one shared library's heap calls, routed through its own leak tracer.
//
// kv_trace_allocations (cmake/KvTargets.cmake) compiles this file into one shared library and
// links it with the linker's --wrap=<name> for each function below named with the prefix
// "__wrap_" and <name>: the library's own calls of <name>, those of the static libraries it links
// included, come here, and the prefix "__real_" reaches <name> itself. Calls from the rest of the
// process are untouched, and none of this is exported from the library.
//
// The C heap goes through leakMalloc, leakCalloc, leakRealloc and leakFree. Every operator new
// and delete stays the process's own (the C++ run time's, or a sanitizer's) and gains its record
// only, so that a block which passes between this library and the C++ run time is always
// released by the allocator that made it.
//
// The mangled names are those of x86-64, where std::size_t is unsigned long.
#include <cstddef>
#include <new>
#include <type_traits>

#include "kvapi/kvutils/leaktrace/LeakTracer.h"

extern "C" {
void* __real__Znwm(std::size_t size);
void* __real__Znam(std::size_t size);
void* __real__ZnwmRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept;
void* __real__ZnamRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept;
void* __real__ZnwmSt11align_val_t(std::size_t size, std::align_val_t align);
void* __real__ZnamSt11align_val_t(std::size_t size, std::align_val_t align);
void* __real__ZnwmSt11align_val_tRKSt9nothrow_t(std::size_t size, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept;
void* __real__ZnamSt11align_val_tRKSt9nothrow_t(std::size_t size, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept;
void __real__ZdlPv(void* block) noexcept;
void __real__ZdaPv(void* block) noexcept;
void __real__ZdlPvm(void* block, std::size_t size) noexcept;
void __real__ZdaPvm(void* block, std::size_t size) noexcept;
void __real__ZdlPvRKSt9nothrow_t(void* block, const std::nothrow_t& tag) noexcept;
void __real__ZdaPvRKSt9nothrow_t(void* block, const std::nothrow_t& tag) noexcept;
void __real__ZdlPvSt11align_val_t(void* block, std::align_val_t align) noexcept;
void __real__ZdaPvSt11align_val_t(void* block, std::align_val_t align) noexcept;
void __real__ZdlPvmSt11align_val_t(void* block, std::size_t size, std::align_val_t align) noexcept;
void __real__ZdaPvmSt11align_val_t(void* block, std::size_t size, std::align_val_t align) noexcept;
void __real__ZdlPvSt11align_val_tRKSt9nothrow_t(void* block, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept;
void __real__ZdaPvSt11align_val_tRKSt9nothrow_t(void* block, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept;
}

namespace {

void* recorded(void* block, std::size_t size) {
  leakRecordAllocation(block, size);
  return block;
}

// The record first: once released, the block may be handed out again by another thread.
template <typename... Rest>
void released(void (*release)(void*, Rest...) noexcept, void* block, std::type_identity_t<Rest>... rest) noexcept {
  leakRecordRelease(block);
  release(block, rest...);
}

// At load, before the library's static initialisers (priority 101) and so before any of its code
// holds a lock that the set-up's registry reads take (the registry's, the handle table's).
[[gnu::constructor(101)]] void setUpAtLoad() { leakTraceInit(); }

}  // namespace

#pragma GCC visibility push(hidden)
extern "C" {

void* __wrap_malloc(std::size_t size) { return leakMalloc(size); }
void* __wrap_calloc(std::size_t count, std::size_t size) { return leakCalloc(count, size); }
void* __wrap_realloc(void* block, std::size_t size) { return leakRealloc(block, size); }
void __wrap_free(void* block) { leakFree(block); }

void* __wrap__Znwm(std::size_t size) { return recorded(__real__Znwm(size), size); }
void* __wrap__Znam(std::size_t size) { return recorded(__real__Znam(size), size); }
void* __wrap__ZnwmRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept {
  return recorded(__real__ZnwmRKSt9nothrow_t(size, tag), size);
}
void* __wrap__ZnamRKSt9nothrow_t(std::size_t size, const std::nothrow_t& tag) noexcept {
  return recorded(__real__ZnamRKSt9nothrow_t(size, tag), size);
}
void* __wrap__ZnwmSt11align_val_t(std::size_t size, std::align_val_t align) {
  return recorded(__real__ZnwmSt11align_val_t(size, align), size);
}
void* __wrap__ZnamSt11align_val_t(std::size_t size, std::align_val_t align) {
  return recorded(__real__ZnamSt11align_val_t(size, align), size);
}
void* __wrap__ZnwmSt11align_val_tRKSt9nothrow_t(std::size_t size, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept {
  return recorded(__real__ZnwmSt11align_val_tRKSt9nothrow_t(size, align, tag), size);
}
void* __wrap__ZnamSt11align_val_tRKSt9nothrow_t(std::size_t size, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept {
  return recorded(__real__ZnamSt11align_val_tRKSt9nothrow_t(size, align, tag), size);
}

void __wrap__ZdlPv(void* block) noexcept { released(__real__ZdlPv, block); }
void __wrap__ZdaPv(void* block) noexcept { released(__real__ZdaPv, block); }
void __wrap__ZdlPvm(void* block, std::size_t size) noexcept { released(__real__ZdlPvm, block, size); }
void __wrap__ZdaPvm(void* block, std::size_t size) noexcept { released(__real__ZdaPvm, block, size); }
void __wrap__ZdlPvRKSt9nothrow_t(void* block, const std::nothrow_t& tag) noexcept {
  released(__real__ZdlPvRKSt9nothrow_t, block, tag);
}
void __wrap__ZdaPvRKSt9nothrow_t(void* block, const std::nothrow_t& tag) noexcept {
  released(__real__ZdaPvRKSt9nothrow_t, block, tag);
}
void __wrap__ZdlPvSt11align_val_t(void* block, std::align_val_t align) noexcept {
  released(__real__ZdlPvSt11align_val_t, block, align);
}
void __wrap__ZdaPvSt11align_val_t(void* block, std::align_val_t align) noexcept {
  released(__real__ZdaPvSt11align_val_t, block, align);
}
void __wrap__ZdlPvmSt11align_val_t(void* block, std::size_t size, std::align_val_t align) noexcept {
  released(__real__ZdlPvmSt11align_val_t, block, size, align);
}
void __wrap__ZdaPvmSt11align_val_t(void* block, std::size_t size, std::align_val_t align) noexcept {
  released(__real__ZdaPvmSt11align_val_t, block, size, align);
}
void __wrap__ZdlPvSt11align_val_tRKSt9nothrow_t(void* block, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept {
  released(__real__ZdlPvSt11align_val_tRKSt9nothrow_t, block, align, tag);
}
void __wrap__ZdaPvSt11align_val_tRKSt9nothrow_t(void* block, std::align_val_t align,
                                                const std::nothrow_t& tag) noexcept {
  released(__real__ZdaPvSt11align_val_tRKSt9nothrow_t, block, align, tag);
}

}  // extern "C"
#pragma GCC visibility pop
