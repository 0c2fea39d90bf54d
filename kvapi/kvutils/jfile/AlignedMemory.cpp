// AlignedMemory.cpp - aligned heap blocks and committed pages.
#include "kvapi/kvutils/jfile/AlignedMemory.h"

#include <cstdlib>
#include <cstring>

#include "platform/files/virtualmem.h"

namespace {

// Supplies heap blocks that carry a hidden pointer to their real start, and page blocks taken
// straight from VirtualAlloc, so each kind must go back through its own release function.
constexpr size_t kMinimumGranule = 4096;

}  // namespace

uint32_t getSectorSize() { return 512; }

// The block's start is stored, pointer-sized, just below the address handed out.
void* alignedAlloc(size_t size, size_t alignment) {
  const size_t slot = sizeof(void*);
  // Refuses a size whose padded total would wrap round and yield a block that is too small.
  if (size > SIZE_MAX - 2 * alignment - slot) return nullptr;
  void* block = std::malloc(size + 2 * alignment + slot);
  if (block == nullptr) return nullptr;
  const uintptr_t first = reinterpret_cast<uintptr_t>(block) + slot;
  // Starting above the pointer slot leaves room for it: with 8-byte pointers, block 0x10010 and
  // alignment 4096 give 0x11000, the pointer lying at 0x10FF8.
  const uintptr_t aligned = (first + alignment - 1) & ~(uintptr_t{alignment} - 1);
  std::memcpy(reinterpret_cast<void*>(aligned - slot), &block, slot);
  return reinterpret_cast<void*>(aligned);
}

void alignedFree(void* pointer) {
  if (pointer == nullptr) return;
  void* block = nullptr;
  std::memcpy(&block, static_cast<char*>(pointer) - sizeof(void*), sizeof(void*));
  std::free(block);
}

void* pageAlloc(size_t size, size_t alignment) {
  const size_t granule = alignment >= kMinimumGranule ? alignment : kMinimumGranule;
  if (size > SIZE_MAX - granule) return nullptr;
  // 5000 bytes at alignment 512 become 8192.
  const size_t rounded = (size + granule - 1) / granule * granule;
  return VirtualAlloc(nullptr, rounded, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void pageFree(void* pointer) { VirtualFree(pointer, 0, MEM_RELEASE); }
