// ASFByteWriter.h - appends little-endian values to a growing byte buffer, for ASF objects.
//
// Thread safety: a writer is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock/guiddef.h"

// Serializes integers, doubles, GUIDs and UTF-16 text at the end of a vector that the caller owns
// and must keep alive. Multi-byte values pass through one shift loop, so the output does not
// depend on the host's byte order. A size can be written as a placeholder and patched once known.
class ASFByteWriter {
 public:
  explicit ASFByteWriter(std::vector<uint8_t>& out) : out(out) {}

  size_t size() const { return out.size(); }
  void u8(uint8_t value) { little(value, 1); }
  void u16(uint16_t value) { little(value, 2); }
  void u32(uint32_t value) { little(value, 4); }
  void u64(uint64_t value) { little(value, 8); }
  void f64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u64(bits);
  }
  void guid(const GUID& value) {
    u32(value.Data1);
    u16(value.Data2);
    u16(value.Data3);
    // Data4 is a byte array, so it is copied in order, unlike the three integers before it.
    out.insert(out.end(), value.Data4, value.Data4 + 8);
  }
  void bytes(const void* data, size_t count) {
    const auto* first = static_cast<const uint8_t*>(data);
    out.insert(out.end(), first, first + count);
  }
  void bytes(const std::vector<uint8_t>& data) { out.insert(out.end(), data.begin(), data.end()); }
  void text(const std::u16string& units) {
    // No terminator is added.
    for (char16_t unit : units) u16(static_cast<uint16_t>(unit));
  }
  void zeros(size_t count) { out.insert(out.end(), count, 0); }
  // Overwrites 8 bytes at `offset` (already written).
  void patchU64(size_t offset, uint64_t value) {
    // The range is not checked: offset + 8 must not exceed size().
    for (int i = 0; i < 8; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }

 private:
  void little(uint64_t value, int count) {
    // Lowest byte first: 0x1234 with count 2 appends 34 then 12.
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  std::vector<uint8_t>& out;
};
