// LeakTraceFixture.cpp - a library whose heap calls the leak tracer routes (LeakTraceFixture.h).
#include "tests/kvapi/kvutils/leaktrace/leaktrace_fixture/LeakTraceFixture.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Passing an alignment explicitly selects the overloads that take std::align_val_t, which ordinary
// new expressions use only for over-aligned types.
constexpr std::align_val_t kAlign{64};

// Every block passes through here, so that the compiler cannot drop an allocation whose block
// is never used.
void* volatile lastBlock;

void* keep(void* block) {
  lastBlock = block;
  return block;
}

// One new and delete pair per row; together they use every replaceable form.
struct OperatorPair {
  void* (*make)(size_t size);
  void (*release)(void* block, size_t size);
};

// Four groups of three rows: scalar, array, aligned scalar and aligned array, each with plain,
// sized and nothrow release. The row index also sets the block size in leakTraceFixtureRun, so row
// 7, aligned new with sized aligned delete, gets 101 + 7 = 108 bytes.
const OperatorPair kPairs[kOperatorForms] = {
    {[](size_t n) { return ::operator new(n); }, [](void* p, size_t) { ::operator delete(p); }},
    {[](size_t n) { return ::operator new(n); }, [](void* p, size_t n) { ::operator delete(p, n); }},
    {[](size_t n) { return ::operator new(n, std::nothrow); },
     [](void* p, size_t) { ::operator delete(p, std::nothrow); }},
    {[](size_t n) { return ::operator new[](n); }, [](void* p, size_t) { ::operator delete[](p); }},
    {[](size_t n) { return ::operator new[](n); }, [](void* p, size_t n) { ::operator delete[](p, n); }},
    {[](size_t n) { return ::operator new[](n, std::nothrow); },
     [](void* p, size_t) { ::operator delete[](p, std::nothrow); }},
    {[](size_t n) { return ::operator new(n, kAlign); }, [](void* p, size_t) { ::operator delete(p, kAlign); }},
    {[](size_t n) { return ::operator new(n, kAlign); }, [](void* p, size_t n) { ::operator delete(p, n, kAlign); }},
    {[](size_t n) { return ::operator new(n, kAlign, std::nothrow); },
     [](void* p, size_t) { ::operator delete(p, kAlign, std::nothrow); }},
    {[](size_t n) { return ::operator new[](n, kAlign); }, [](void* p, size_t) { ::operator delete[](p, kAlign); }},
    {[](size_t n) { return ::operator new[](n, kAlign); },
     [](void* p, size_t n) { ::operator delete[](p, n, kAlign); }},
    {[](size_t n) { return ::operator new[](n, kAlign, std::nothrow); },
     [](void* p, size_t) { ::operator delete[](p, kAlign, std::nothrow); }},
};

}  // namespace

extern "C" [[gnu::visibility("default")]] void* leakTraceFixtureRun() {
  std::free(keep(std::malloc(kMallocSize)));
  std::free(keep(std::calloc(kCallocCount, kCallocSize)));
  // The realloc call takes over the 1-byte block, so only its result may be freed.
  std::free(keep(std::realloc(keep(std::malloc(1)), kReallocSize)));
  for (int i = 0; i < kOperatorForms; ++i) {
    const size_t size = kFirstOperatorSize + i;
    // Sizes run from 101 to 112. The sized delete forms need exactly the size given to new, hence
    // the shared variable.
    kPairs[i].release(keep(kPairs[i].make(size)), size);
  }
  // Without a reserve the vector reallocates as it grows, and 40 characters exceed the inline
  // buffer of the usual std::string implementations, so the strings allocate too. All of it is
  // released on return.
  std::vector<std::string> words;
  for (int i = 0; i < 50; ++i) words.push_back(std::string(40, static_cast<char>('a' + i % 26)));
  keep(words.data());
  return keep(std::malloc(kLeakedSize));
}
