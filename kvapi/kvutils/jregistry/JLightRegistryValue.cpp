// JLightRegistryValue.cpp - building and reading out the light registry's stored values.
#include "kvapi/kvutils/jregistry/JLightRegistryValue.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/registry.h"

// Packs a typed block of bytes into a stored value and gives the bytes back. The two number types
// share one 64-bit field and other types use the byte vector, so size and copyTo have to branch on
// the type just as make does. A caller must provide room for size() bytes before copyTo, which
// takes no buffer length.
JLightRegistryValue JLightRegistryValue::make(uint32_t type, const uint8_t* data, uint32_t size) {
  JLightRegistryValue value;
  value.type = type;
  if (type == REG_DWORD) {
    uint32_t number = 0;
    std::memcpy(&number, data, sizeof number);
    value.number = number;
  } else if (type == REG_QWORD) {
    std::memcpy(&value.number, data, sizeof value.number);
  } else if (size > 0) {
    value.data.assign(data, data + size);
  }
  return value;
}

uint32_t JLightRegistryValue::size() const {
  if (type == REG_DWORD) return 4;
  if (type == REG_QWORD) return 8;
  return static_cast<uint32_t>(data.size());
}

void JLightRegistryValue::copyTo(uint8_t* out) const {
  if (type == REG_DWORD) {
    // Narrowing first makes the four copied bytes the low half of the number on a machine of
    // either byte order.
    const auto low = static_cast<uint32_t>(number);
    std::memcpy(out, &low, sizeof low);
  } else if (type == REG_QWORD) {
    std::memcpy(out, &number, sizeof number);
  } else if (!data.empty()) {
    std::memcpy(out, data.data(), data.size());
  }
}

std::string_view JLightRegistryValue::text() const {
  // The bytes 'a', 'b', 0, 'c' give a view of length 2. The view points into data, so it must not
  // outlive the value or a change to its bytes.
  const auto end = std::find(data.begin(), data.end(), uint8_t{0});
  return {reinterpret_cast<const char*>(data.data()), static_cast<size_t>(end - data.begin())};
}

const char* lightTypeName(uint32_t type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "UNKNOWN";
  }
}
