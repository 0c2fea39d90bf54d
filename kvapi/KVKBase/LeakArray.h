// LeakArray.h - a scoped array from the process allocator for line buffers and tables.
//
// The storage comes from leakMalloc and goes back through leakFree when the array leaves scope.
// When the allocator has no room, leakAllocOrThrow and the array throw std::bad_alloc.
//
// Thread safety: an array belongs to one thread.
#pragma once

#include <cstddef>

// A block of `size` bytes from leakMalloc, never null.
void* leakAllocOrThrow(size_t size);

template <typename T>
class LeakArray {
 public:
  explicit LeakArray(size_t count) : items(static_cast<T*>(leakAllocOrThrow((count ? count : 1) * sizeof(T)))) {}
  ~LeakArray();
  LeakArray(const LeakArray&) = delete;
  LeakArray& operator=(const LeakArray&) = delete;

  T* data() const { return items; }
  T& operator[](size_t i) const { return items[i]; }

 private:
  T* items;
};

void leakFreeBlock(void* block);

template <typename T>
LeakArray<T>::~LeakArray() {
  leakFreeBlock(items);
}
