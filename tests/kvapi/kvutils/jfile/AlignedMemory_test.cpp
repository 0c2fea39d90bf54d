// AlignedMemory_test.cpp - aligned heap blocks and committed pages.
#include "kvapi/kvutils/jfile/AlignedMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks two allocators, each paired with its own free function: heap blocks at a requested
// alignment, and pages committed in rounded sizes. They differ on size zero, where the heap gives
// a real block and the page allocator gives null.
TEST(AlignedMemory, HeapBlocksAtEveryAlignment) {
  EXPECT_EQ(512u, getSectorSize());
  for (size_t alignment : {1, 2, 8, 16, 512, 4096}) {
    for (size_t size : {0, 1, 1000}) {
      SCOPED_TRACE(testing::Message() << size << "@" << alignment);
      void* block = alignedAlloc(size, alignment);
      ASSERT_NE(nullptr, block);
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment);
      std::memset(block, 0xAB, size);  // the whole size is the caller's (the sanitizer checks)
      alignedFree(block);
    }
  }
  alignedFree(nullptr);
}

TEST(AlignedMemory, PagesRoundedToTheGranule) {
  const struct {
    size_t size;
    size_t alignment;
    size_t committed;
  } cases[] = {{5000, 512, 8192}, {1, 0, 4096}, {8192, 4096, 8192}, {5000, 65536, 65536}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << "@" << c.alignment);
    auto* pages = static_cast<unsigned char*>(pageAlloc(c.size, c.alignment));
    ASSERT_NE(nullptr, pages);
    // Only page alignment is checked, even for the case that asks for 65536.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pages) % 4096);
    EXPECT_EQ(0, pages[0]);
    pages[c.committed - 1] = 1;  // committed up to the rounded size
    pageFree(pages);
  }
  EXPECT_EQ(nullptr, pageAlloc(0, 512));
}

}  // namespace
