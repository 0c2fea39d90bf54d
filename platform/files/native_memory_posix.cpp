// native_memory_posix.cpp - mmap(2), munmap(2) and sysconf(3).
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/native_memory.h"

namespace kvfiles::native {
namespace {

// Obtains file views and anonymous pages from mmap and gives them back with munmap. Both kinds
// pass through mapped(), which leaves *address alone on failure. No lengths are recorded, so the
// caller must keep each one for unmapRegion().
int mapped(void* rc, void** address) {
  if (rc == MAP_FAILED) return -errno;
  *address = rc;
  return 0;
}

}  // namespace

int mapFileView(int fd, uint64_t offset, size_t length, bool writable, void** address) {
  const int protection = PROT_READ | (writable ? PROT_WRITE : 0);
  return mapped(::mmap(nullptr, length, protection, MAP_SHARED, fd, static_cast<off_t>(offset)), address);
}

int allocatePages(size_t length, void** address) {
  return mapped(::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), address);
}

int unmapRegion(void* address, size_t length) { return ::munmap(address, length) < 0 ? -errno : 0; }

uint32_t processorCount() {
  const auto count = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when it cannot tell; callers still get at least 1.
  return count > 0 ? static_cast<uint32_t>(count) : 1;
}

}  // namespace kvfiles::native
