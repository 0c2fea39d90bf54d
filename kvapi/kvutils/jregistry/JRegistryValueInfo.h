// JRegistryValueInfo.h - one entry of a key's value list, owning a copy of the value's data.
//
// For REG_SZ the data is the UTF-8 text with its terminating NUL and `size` is the text's length
// plus 1; for every other type it is the bytes the registry holds, unconverted (REG_EXPAND_SZ
// and REG_MULTI_SZ stay UTF-16). A value without bytes has null data and size 0.
//
// Copying duplicates the block; assignment releases the target's block first.
//
// Thread safety: none; an entry belongs to one thread at a time.
#pragma once

#include <cstdint>

class JRegistryValueInfo {
 public:
  JRegistryValueInfo() = default;
  JRegistryValueInfo(const JRegistryValueInfo& other);
  JRegistryValueInfo(JRegistryValueInfo&& other) noexcept;
  JRegistryValueInfo& operator=(const JRegistryValueInfo& other);
  JRegistryValueInfo& operator=(JRegistryValueInfo&& other) noexcept;
  ~JRegistryValueInfo();

  // Releases the block (size 0) and empties the name.
  void clear();
  // Replaces the data by a copy of the `byteCount` bytes at `bytes` (none: null data).
  void setData(const uint8_t* bytes, uint32_t byteCount);

  // The value's name in UTF-8, cut as JRegistryKeyInfo::name; empty for the default value.
  char name[256] = "";
  uint32_t type = 0;
  uint8_t* data = nullptr;
  uint32_t size = 0;
};
