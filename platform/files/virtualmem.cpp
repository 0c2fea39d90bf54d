// virtualmem.cpp - page allocations over anonymous mappings.
#include "platform/files/virtualmem.h"

#include <cstdint>

#include "platform/files/native_memory.h"
#include "platform/files/region_table.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

// Hands out page regions and takes them back by address alone. VirtualAlloc records each region's
// rounded length in this one process-wide table, and VirtualFree asks the table for that length,
// because its caller passes size 0.
kvfiles::RegionTable& allocations() {
  static kvfiles::RegionTable table;
  return table;
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
  const uint32_t processors = kvfiles::native::processorCount();
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwPageSize = kPageSize;
  // Shifting a 64-bit value by 64 is undefined, so 64 or more processors get a full mask; 6 give
  // (1 << 6) - 1 = 0x3F.
  info->dwActiveProcessorMask = processors >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << processors) - 1;
  info->dwNumberOfProcessors = processors;
  info->dwAllocationGranularity = kAllocationGranularity;
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
  if (address != nullptr || size == 0 || (allocationType & ~(MEM_COMMIT | MEM_RESERVE)) != 0 ||
      (allocationType & MEM_COMMIT) == 0 || protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Keeps the rounding below from wrapping round to a tiny length.
  if (size > SIZE_MAX - kPageSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Rounds up: 5000 gives 9095 / 4096 = 2 pages, 8192 bytes.
  const size_t length = (size + kPageSize - 1) / kPageSize * kPageSize;
  void* region = nullptr;
  if (const int rc = kvfiles::native::allocatePages(length, &region); rc < 0) {
    SetLastErrorFromErrno(-rc);
    return nullptr;
  }
  allocations().add(region, length);
  return region;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
  if (size != 0 || freeType != MEM_RELEASE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Recorded lengths are at least one page, so 0 is free to mean an unknown address.
  const size_t length = allocations().take(address);
  if (length == 0) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  kvfiles::native::unmapRegion(address, length);
  return TRUE;
}
