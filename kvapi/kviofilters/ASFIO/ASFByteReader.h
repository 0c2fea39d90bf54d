// ASFByteReader.h - a bounded little-endian cursor over the bytes of one ASF object.
//
// Every read checks the bytes left first. A read past the end reads nothing, yields zero and
// marks the cursor failed for good, so a parser can read a whole record and test ok() once.
//
// Thread safety: a cursor is used by one thread at a time; it never writes the bytes it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock/guiddef.h"

class ASFByteReader {
 public:
  ASFByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}

  bool ok() const { return !failed; }
  size_t offset() const { return position; }
  size_t remaining() const { return size - position; }
  const uint8_t* here() const { return data + position; }

  uint8_t u8() { return static_cast<uint8_t>(little(1)); }
  uint16_t u16() { return static_cast<uint16_t>(little(2)); }
  uint32_t u32() { return static_cast<uint32_t>(little(4)); }
  uint64_t u64() { return little(8); }
  double f64() {
    const uint64_t bits = u64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  GUID guid() {
    GUID value{};
    value.Data1 = u32();
    value.Data2 = u16();
    value.Data3 = u16();
    if (take(8)) std::memcpy(value.Data4, data + position - 8, 8);
    return value;
  }
  // `count` bytes into `out` (emptied on failure).
  void bytes(std::vector<uint8_t>& out, size_t count) {
    out.clear();
    if (take(count)) out.assign(data + position - count, data + position);
  }
  // `units` UTF-16 code units into `out`.
  void text(std::u16string& out, size_t units) {
    out.clear();
    if (units > remaining() / 2) {
      failed = true;
      position = size;
      return;
    }
    out.resize(units);
    for (size_t i = 0; i < units; ++i) out[i] = static_cast<char16_t>(u16());
  }
  void skip(size_t count) { take(count); }

 private:
  bool take(size_t count) {
    if (failed || count > remaining()) {
      failed = true;
      position = size;
      return false;
    }
    position += count;
    return true;
  }
  uint64_t little(size_t count) {
    if (!take(count)) return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value |= uint64_t{data[position - count + i]} << (8 * i);
    return value;
  }

  const uint8_t* data;
  size_t size;
  size_t position = 0;
  bool failed = false;
};
