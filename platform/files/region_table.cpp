// region_table.cpp - base address -> length, under a lock.
#include "platform/files/region_table.h"

namespace kvfiles {

// Remembers how long each region is under its base address until take hands the length back.
// Adding a base again replaces its length.
void RegionTable::add(const void* base, size_t length) {
  std::lock_guard hold(lock);
  regions[reinterpret_cast<uintptr_t>(base)] = length;
}

size_t RegionTable::take(const void* base) {
  std::lock_guard hold(lock);
  const auto it = regions.find(reinterpret_cast<uintptr_t>(base));
  if (it == regions.end()) return 0;
  const size_t length = it->second;
  // Erased under the same lock as the lookup, so two releases of one base cannot both get its
  // length.
  regions.erase(it);
  return length;
}

}  // namespace kvfiles
