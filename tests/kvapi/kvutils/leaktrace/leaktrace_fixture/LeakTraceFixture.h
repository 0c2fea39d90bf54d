// LeakTraceFixture.h - what the leak-trace fixture library does, for the test that loads it.
//
// The library is linked with kv_trace_allocations. Its entry, found by name, makes one block
// with each heap function and each form of operator new, each of its own size, releases each
// with a matching function or form of operator delete, grows a few standard containers, and
// returns a block of kLeakedSize bytes that it never releases (the caller frees it with free).
#pragma once

#include <cstddef>

inline constexpr char kLeakTraceFixtureEntry[] = "leakTraceFixtureRun";
using LeakTraceFixtureRun = void* (*)();

inline constexpr size_t kLeakedSize = 77;
// The sizes that the allocation records show, one per heap function or operator new form.
inline constexpr size_t kMallocSize = 16;
inline constexpr size_t kCallocCount = 4;
inline constexpr size_t kCallocSize = 10;
inline constexpr size_t kReallocSize = 64;
inline constexpr size_t kFirstOperatorSize = 101;  // then one more for each form
inline constexpr int kOperatorForms = 12;
