// JLightRegistryValue.h - one value stored in the light registry, and the type names its errors use.
//
// REG_DWORD and REG_QWORD values keep their number and no bytes; every other type keeps a copy
// of the bytes it was set with (REG_SZ text set as a string includes its terminating zero).
//
// Thread safety: none of its own; the light registry's tree lock guards every stored value.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct JLightRegistryValue {
  // A value of `type` from `size` bytes at `data`: the 4 or 8 bytes of the number for REG_DWORD
  // and REG_QWORD, a copy of the bytes for every other type. REQUIRES: `data` holds them.
  static JLightRegistryValue make(uint32_t type, const uint8_t* data, uint32_t size);

  // The value's bytes as a query returns them: 4, 8 or the stored size.
  uint32_t size() const;
  // Copies size() bytes to `out`.
  void copyTo(uint8_t* out) const;
  // The stored bytes up to their first zero, all of them when they hold none.
  std::string_view text() const;

  uint32_t type = 0;
  uint64_t number = 0;
  std::vector<uint8_t> data;
};

// "REG_NONE", "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD", "REG_MULTI_SZ", "REG_QWORD",
// "UNKNOWN" for every other number.
const char* lightTypeName(uint32_t type);
