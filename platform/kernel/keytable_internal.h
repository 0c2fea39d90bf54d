// keytable_internal.h - values under 32-bit keys, for the layer's handle tables (kernel handles,
// module handles, and the keys other platform areas hand out in place of pointers).
//
// Keys are handed out in increasing steps from `first` and reused only after the key range
// wrapped, so a closed key stays invalid for a long time instead of naming the next value. A
// table may set aside a range of keys that are values of another kind (the registry roots).
//
// Thread safety: none; each table's owner guards it with its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kvkernel {

template <class Value>
class KeyTable {
 public:
  // Keys from `low` to `high`, both included.
  struct Range {
    uint32_t low = 0;
    uint32_t high = 0;
  };

  // Keys are first, first + step, ... below `last`, except those in `excluded` (by default only
  // 0, never a key anyway); at most `capacity` are in use at once.
  KeyTable(uint32_t first, uint32_t step, uint32_t last, size_t capacity, Range excluded = {})
      : first(first), step(step), last(last), capacity(capacity), excluded(excluded), next(first) {}

  // The new key of `value`, or 0 when the table is full.
  uint32_t insert(Value value) {
    if (values.size() >= capacity) return 0;
    while (isExcluded(next) || values.count(next) != 0) advance();
    const uint32_t key = next;
    advance();
    values.emplace(key, std::move(value));
    return key;
  }

  // Null for an unknown key; valid until the next insert or remove.
  Value* find(uint32_t key) {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
  }

  std::optional<Value> remove(uint32_t key) {
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    std::optional<Value> value(std::move(found->second));
    values.erase(found);
    return value;
  }

  size_t size() const { return values.size(); }

  // The key of the first value for which visit(value) is true, or 0.
  template <class Visit>
  uint32_t findIf(Visit visit) {
    for (auto& [key, value] : values)
      if (visit(value)) return key;
    return 0;
  }

 private:
  void advance() { next = next >= last - step ? first : next + step; }
  bool isExcluded(uint32_t key) const { return key >= excluded.low && key <= excluded.high; }

  const uint32_t first, step, last;
  const size_t capacity;
  const Range excluded;
  uint32_t next;
  std::unordered_map<uint32_t, Value> values;
};

}  // namespace kvkernel
