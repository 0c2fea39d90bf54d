// JVector.h - a growable array of pointers that grows in steps of 16 entries.
//
// The display control keeps its text overlays and its full-screen display modes in it. The
// vector stores pointers only and never owns or releases what they point to. Its storage comes
// from malloc, realloc and free.
//
// Growth: at(index) beyond the capacity makes the capacity index + 16, so a vector filled through
// at(size()) grows by 16 entries whenever it is full. Entries that growth adds hold no value until
// the caller writes them. Shrinking: removeAt resizes the storage to exactly the size once the
// capacity exceeds the size by 16 or more, and releases it at size 0.
// A failed growth writes a debug record and is otherwise silent: the vector keeps its storage,
// size and capacity, and at() returns the vector's spare slot, set to null, instead of an entry.
// What the caller writes there is not kept.
//
// Thread safety: none; a vector belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <cstdlib>

// Writes the debug record of a failed growth of a JVector to `entries` entries.
void logJVectorGrowthFailure(int64_t entries);

template <class T>
class JVector {
 public:
  // Capacity 16, size 0 (capacity 0 when that storage cannot be had; at() grows it then).
  JVector() { resize(kStep); }
  ~JVector() { std::free(storage); }
  JVector(const JVector&) = delete;
  JVector& operator=(const JVector&) = delete;

  int32_t size() const { return used; }
  int32_t capacity() const { return allocated; }

  // Entry `index`, growing the vector as needed; the size becomes at least index + 1.
  // REQUIRES: index >= 0.
  T*& at(int32_t index) {
    if (index >= allocated) {
      const int64_t entries = int64_t{index} + kStep;
      if (entries > INT32_MAX || !resize(static_cast<int32_t>(entries))) {
        logJVectorGrowthFailure(entries);
        spare = nullptr;
        return spare;
      }
    }
    if (index >= used) used = index + 1;
    return storage[index];
  }

  // Removes entry `index`; the entries after it move one place down. REQUIRES: 0 <= index < size.
  void removeAt(int32_t index) {
    for (int32_t i = index + 1; i < used; ++i) storage[i - 1] = storage[i];
    --used;
    if (allocated >= used + kStep) resize(used);
  }

  // Starts again with size 0 and fresh storage for 16 entries.
  void clear() {
    resize(0);
    used = 0;
    resize(kStep);
  }

 private:
  static constexpr int32_t kStep = 16;

  // Resizes the storage to `entries` (0 releases it), keeping the entries it holds. On failure
  // nothing changes.
  bool resize(int32_t entries) {
    if (entries <= 0) {
      std::free(storage);
      storage = nullptr;
      allocated = 0;
      return true;
    }
    T** resized = static_cast<T**>(std::realloc(storage, static_cast<size_t>(entries) * sizeof(T*)));
    if (resized == nullptr) return false;
    storage = resized;
    allocated = entries;
    return true;
  }

  T** storage = nullptr;
  int32_t used = 0;
  int32_t allocated = 0;
  T* spare = nullptr;  // what at() hands out after a failed growth
};
