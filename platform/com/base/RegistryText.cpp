// RegistryText.cpp - text values and tree deletion over the registry calls.
#include "platform/com/base/RegistryText.h"

#include <vector>

namespace kvcom {

namespace {

// Closes its key at the end of the scope.
class OpenKey {
 public:
  OpenKey(HKEY root, const std::u16string& path, REGSAM access) {
    result = RegOpenKeyExW(root, path.c_str(), 0, access, &key);
  }
  ~OpenKey() {
    // Zero means that no key was opened.
    if (key != 0) RegCloseKey(key);
  }
  // A copy would close the same key a second time.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  LONG result;
  HKEY key = 0;
};

}  // namespace

std::u16string guidText(REFGUID guid) {
  // The brace form has 32 digits, 4 hyphens and 2 braces, 38 characters, plus the terminator.
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return text;
}

std::optional<std::u16string> readRegistryText(HKEY root, const std::u16string& path) {
  const OpenKey open(root, path, KEY_READ);
  if (open.result != ERROR_SUCCESS) return std::nullopt;
  DWORD type = REG_NONE;
  DWORD size = 0;
  // The first query passes no buffer and only learns the type and the size in bytes.
  if (RegQueryValueExW(open.key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::nullopt;
  std::vector<BYTE> bytes(size);
  if (RegQueryValueExW(open.key, nullptr, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) return std::nullopt;
  // `size` counts bytes: "ab" stored with its terminator is 6 bytes and gives 3 units, and the
  // loop below removes the zero. An odd last byte is dropped by the division.
  std::u16string text(size / sizeof(char16_t), u'\0');
  // Units are stored low byte first, so the bytes 0x41 0x00 give u'A'.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

LONG writeRegistryText(HKEY root, const std::u16string& path, const std::u16string& text) {
  HKEY key = 0;
  // Opens the key if it exists and creates it otherwise.
  LONG result =
      RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS) return result;
  std::vector<BYTE> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  // The terminator is part of the stored size, so "ab" is written as 6 bytes.
  bytes.insert(bytes.end(), 2, 0);
  result = RegSetValueExW(key, nullptr, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return result;
}

LONG deleteRegistryTree(HKEY root, const std::u16string& path) {
  // The names are collected before anything is deleted, because deleting during the enumeration
  // would shift the indexes and skip keys. The inner scope closes the key before the deletions
  // start.
  std::vector<std::u16string> children;
  {
    const OpenKey open(root, path, KEY_READ);
    if (open.result != ERROR_SUCCESS) return open.result;
    for (DWORD index = 0;; ++index) {
      char16_t name[256];
      // The call replaces `length` with the name's length, so it is set to the full buffer size on
      // each pass.
      DWORD length = 256;
      if (RegEnumKeyExW(open.key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      children.emplace_back(name, length);
    }
  }
  // RegDeleteKeyW refuses a key that has sub-keys, so the children go first. The first failure
  // stops the walk, and keys deleted by then stay deleted.
  for (const std::u16string& child : children) {
    const LONG result = deleteRegistryTree(root, path + u"\\" + child);
    if (result != ERROR_SUCCESS) return result;
  }
  return RegDeleteKeyW(root, path.c_str());
}

bool hasSubKeys(HKEY root, const std::u16string& path) {
  const OpenKey open(root, path, KEY_READ);
  DWORD subKeys = 0;
  // The key is queried only if it opened, so a missing key gives false.
  return open.result == ERROR_SUCCESS &&
         RegQueryInfoKeyW(open.key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr) == ERROR_SUCCESS &&
         subKeys != 0;
}

}  // namespace kvcom
