// FileViews.cpp - granularity-aligned file views and the table of their starts.
#include "kvapi/kvutils/base/FileViews.h"

#include <atomic>
#include <map>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "platform/files/filemapping.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/handles.h"

namespace {

// 0 until the first view is made; every reader writes the same value.
std::atomic<uint32_t> allocationGranularity{0};

// Links the two halves of a view's life: mapFileRegion enters each address it hands out, and
// unmapFile takes the entry out again to find the start the system needs. The two addresses differ
// whenever the offset is not on a granularity boundary.
struct ViewTable {
  JMutex mutex;
  std::map<const void*, void*> starts;  // address handed out -> start of its view
};

// A local static is built once, on first use, even when several threads arrive together.
ViewTable& viewTable() {
  static ViewTable table;
  return table;
}

uint32_t granularity() {
  // Relaxed order is enough because no other data is published along with this value.
  uint32_t value = allocationGranularity.load(std::memory_order_relaxed);
  if (value != 0) return value;
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  value = info.dwAllocationGranularity;
  if (value == 0) throw new JSysError(GetLastError(), "GetSystemInfo", __FILE__, __LINE__);
  allocationGranularity.store(value, std::memory_order_relaxed);
  return value;
}

}  // namespace

void* mapFileRegion(HANDLE file, uint64_t offset, uint64_t length, bool writable) {
  // The system maps only from multiples of the granularity. With 65536, an offset of 70000 and a
  // length of 100 give a delta of 4464, a view from 65536 and a view length of 4564.
  const uint64_t delta = offset % granularity();
  const uint64_t viewOffset = offset - delta;
  const uint64_t viewLength = length + delta;
  // The second test catches the sum wrapping round: a length of UINT64_MAX with a delta of 1 gives
  // 0, which would pass the first.
  if (viewLength > UINT32_MAX || viewLength < length)
    throw new JSysError(ERROR_NOT_SUPPORTED, "mmap with length > 4GB", __FILE__, __LINE__);

  // A maximum size of 0 takes the file's current size, so mapping never extends the file, and an
  // empty file is refused.
  const HANDLE mapping = CreateFileMappingA(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
  if (mapping == 0) throw new JSysError(GetLastError(), "CreateFileMapping", __FILE__, __LINE__);
  void* view = MapViewOfFile(mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, static_cast<DWORD>(viewOffset >> 32),
                             static_cast<DWORD>(viewOffset), static_cast<SIZE_T>(viewLength));
  if (view == nullptr) {
    // Saved first, because CloseHandle may change the last error.
    const DWORD code = GetLastError();
    CloseHandle(mapping);
    throw new JSysError(code, "MapViewOfFile", __FILE__, __LINE__);
  }
  CloseHandle(mapping);  // the view keeps the mapping alive

  void* const address = static_cast<char*>(view) + delta;
  ViewTable& table = viewTable();
  JAutoLock lock(table.mutex);
  table.starts[address] = view;
  return address;
}

void unmapFile(void* address, uint64_t /*length*/) {
  void* start = address;
  {
    ViewTable& table = viewTable();
    JAutoLock lock(table.mutex);
    const auto found = table.starts.find(address);
    if (found != table.starts.end()) {
      start = found->second;
      // The entry must go before the view is released. Afterwards the system may give the same
      // address to another thread's mapping, whose new entry would then be erased.
      table.starts.erase(found);
    }
  }
  if (!UnmapViewOfFile(start)) throw new JSysError(GetLastError(), "UnmapViewOfFile", __FILE__, __LINE__);
}
