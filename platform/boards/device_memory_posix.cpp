// device_memory_posix.cpp - device memory from anonymous mappings in the low 2 GB.
#include "platform/boards/device_memory_internal.h"

#include <sys/mman.h>

namespace kvboards {

void* allocDeviceMemory(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void freeDeviceMemory(void* block, size_t bytes) {
  if (block == nullptr) return;
  munmap(block, bytes == 0 ? 1 : bytes);
}

}  // namespace kvboards
