// detection_keys.cpp - writing and removing the board detection keys.
#include "platform/boards/detection_keys.h"

#include <initializer_list>

#include "platform/kernel/base/winerror.h"
#include "platform/registry/registry.h"

namespace kvboards {
namespace {

constexpr DWORD kResourceList = 8;  // REG_RESOURCE_LIST, the type the drivers give "AllocConfig"

LONG writeValue(const char16_t* path, const char16_t* name, DWORD type, uint32_t count) {
  // The key lookups give null for a kind without such a key. Kind 5, for example, ends here with
  // an error before the registry is touched.
  if (path == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY key = 0;
  LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  // The count is laid out low byte first, so 2 becomes 02 00 00 00. The same four bytes serve as a
  // REG_DWORD and as the first word of the resource list.
  const BYTE bytes[4] = {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8), static_cast<BYTE>(count >> 16),
                         static_cast<BYTE>(count >> 24)};
  // The key is closed whether or not the write succeeds, and the caller gets the write's result.
  result = RegSetValueExW(key, name, 0, type, bytes, sizeof bytes);
  RegCloseKey(key);
  return result;
}

}  // namespace

const char16_t* boardDriverKey(int kind) {
  switch (kind) {
    case 1: return u"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KORVANE\\0000\\Control";
    case 2: return u"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KVSTELLANE\\0000\\Control";
    case 3: return u"SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_KVHALYARD\\0000\\Control";
    default: return nullptr;
  }
}

const char16_t* boardServiceKey(int kind) {
  switch (kind) {
    case 3: return u"SYSTEM\\CurrentControlSet\\Services\\KVHALYARD\\Enum";
    case 4: return u"SYSTEM\\CurrentControlSet\\Services\\KV2\\Enum";
    default: return nullptr;
  }
}

LONG setBoardDetection(int kind, uint32_t count) {
  // Kind 4 has no driver key, so its count goes to the service key. Kind 3 has both, but only the
  // driver key is written here; its service count needs a separate setBoardServiceCount call.
  if (kind == 4) return setBoardServiceCount(kind, count);
  return writeValue(boardDriverKey(kind), u"AllocConfig", kResourceList, count);
}

LONG setBoardServiceCount(int kind, uint32_t count) {
  return writeValue(boardServiceKey(kind), u"Count", REG_DWORD, count);
}

void removeBoardDetection(int kind) {
  // Kind 3 yields two paths, the other known kinds one and a null. Deletion results are ignored,
  // so an absent key does not keep the second from being removed.
  for (const char16_t* path : {boardDriverKey(kind), boardServiceKey(kind)})
    if (path != nullptr) RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
}

}  // namespace kvboards
