// region_table.h - the lengths of the memory regions the layer handed out (file views, page
// allocations), so that a release given only the base address frees the whole region.
//
// Thread safety: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace kvfiles {

class RegionTable {
 public:
  void add(const void* base, size_t length);
  // Removes the region that starts at `base` and returns its length; 0 when there is none.
  size_t take(const void* base);

 private:
  std::mutex lock;
  std::map<uintptr_t, size_t> regions;
};

}  // namespace kvfiles
