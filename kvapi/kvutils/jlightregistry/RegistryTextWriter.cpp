// RegistryTextWriter.cpp - the export of registry text, and its instances for both key classes.
#include "kvapi/kvutils/jlightregistry/RegistryTextWriter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/jlightregistry/JLightRegistryKey.h"
#include "kvapi/kvutils/jregistry/RegistryTextFormat.h"

namespace {

// Writes a registry tree to a socket as text, one block per key, by recursion. exportRegistryText
// writes the heading, resolves the root and opens the top key; exportKeyTree then writes that
// key's values through valueLine and descends into its sub-keys. Each value line is built as a
// complete string before it is sent, so a rejected value leaves no partial line behind. A failure
// below the top key travels up as a false result, while one in the top key's own block travels as
// the error itself.
void writeText(JSocket* target, const std::string& text) {
  target->write(text.data(), static_cast<int32_t>(text.size()));
}

void requireWritable(std::string_view text, const char* quoted, const char* shown) {
  if (text.find_first_of(quoted) != std::string_view::npos)
    throw new JTextError(__FILE__, __LINE__, "unwritable name or text in %s\n", shown);
}

// The strings in `units`, each ended by a zero or the end: the first only unless `list`, where an
// empty string ends the list.
template <class Char, class ToUtf8>
std::vector<std::string> splitStrings(std::basic_string_view<Char> units, bool list, ToUtf8 toUtf8) {
  // The list "a\0b\0\0" gives a (0 to 1) and b (2 to 3), then stops at 4, where end equals start.
  // Data without a final zero ends at its size, and the next start lies past it, which ends the
  // loop. Without list, "ab\0cd" gives just ab.
  std::vector<std::string> strings;
  for (size_t start = 0; start < units.size();) {
    const size_t end = std::min(units.find(Char{0}, start), units.size());
    if (list && end == start) break;
    strings.push_back(toUtf8(units.substr(start, end - start)));
    if (!list) break;
    start = end + 1;
  }
  return strings;
}

// The strings of `value`'s data; `wide` data is UTF-16.
std::vector<std::string> storedStrings(const JRegistryValueInfo& value, bool wide, bool list) {
  if (!wide)
    return splitStrings(std::string_view(reinterpret_cast<const char*>(value.data), value.size), list,
                        [](std::string_view text) { return std::string(text); });
  // Whole units only: five bytes give two units and the odd last byte is dropped. The bytes are
  // copied because the data need not be aligned for char16_t.
  std::u16string units(value.size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), value.data, units.size() * 2);
  return splitStrings(std::u16string_view(units), list,
                      [](std::u16string_view text) { return JUTF8Codec::toUTF8String(std::u16string(text).c_str()); });
}

// The value line of `value`, line feed included. `wide`: the key class gives REG_EXPAND_SZ and
// REG_MULTI_SZ data in UTF-16.
std::string valueLine(const JRegistryValueInfo& value, bool wide) {
  requireWritable(value.name, "\"\n", value.name);
  std::string line = std::string("\"") + value.name + "\"=";
  // The longest use is "dword:" with eight digits, 14 characters and the terminating zero.
  char number[16];
  switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_MULTI_SZ: {
      const bool list = value.type == REG_MULTI_SZ;
      std::vector<std::string> strings = storedStrings(value, wide && value.type != REG_SZ, list);
      // Data without any string still needs a quoted empty text, since the reader rejects a line
      // with nothing after its "=".
      if (strings.empty()) strings.emplace_back();
      for (size_t i = 0; i < strings.size(); ++i) {
        requireWritable(strings[i], "\n", value.name);
        line += (i == 0 ? "\"" : ",\"") + strings[i] + "\"";
      }
      break;
    }
    case REG_BINARY:
      line += "hex:";
      for (uint32_t i = 0; i < value.size; ++i) {
        std::snprintf(number, sizeof number, i == 0 ? "%02x" : ",%02x", value.data[i]);
        line += number;
      }
      break;
    case REG_DWORD: {
      uint32_t dword = 0;
      // Shorter data fills the low bytes and leaves the rest zero: the two bytes 34 12 give
      // dword:00001234. Longer data is cut to its first four bytes.
      std::memcpy(&dword, value.data, std::min<uint32_t>(value.size, sizeof dword));
      std::snprintf(number, sizeof number, "dword:%08x", dword);
      line += number;
      break;
    }
    default: throw new JTextError("Unknown REG_TYPE.\n", __FILE__, __LINE__);
  }
  return line + "\n";
}

}  // namespace

template <class Key>
bool exportKeyTree(const Key& key, const char* path, JSocket* target) {
  constexpr bool kWideStrings = std::is_same_v<Key, JSystemRegistryKey>;
  requireWritable(path, "\n", path);
  JRegistryValueInfo* values = nullptr;
  int valueCount = 0;
  key.enumValues(&values, &valueCount);
  // Owns the new[] array, so that it is freed even when a value line raises an error.
  std::unique_ptr<JRegistryValueInfo[]> heldValues(values);
  writeText(target, std::string("[") + path + "]\n");
  for (int i = 0; i < valueCount; ++i) writeText(target, valueLine(values[i], kWideStrings));
  writeText(target, "\n");
  // Freed before the descent, so that a deep tree does not keep the values of every ancestor in
  // memory.
  heldValues.reset();

  JRegistryKeyInfo* subKeys = nullptr;
  int subKeyCount = 0;
  key.enumSubKeys(&subKeys, &subKeyCount);
  const std::unique_ptr<JRegistryKeyInfo[]> heldSubKeys(subKeys);
  bool whole = true;
  for (int i = 0; i < subKeyCount; ++i) {
    const std::string childPath = std::string(path) + "\\" + subKeys[i].name;
    try {
      Key child;
      // A sub-key deleted since it was listed raises an error here, because quiet is false, and so
      // counts as a failed block.
      child.open(key, subKeys[i].name, KEY_ALL_ACCESS, false);
      // The recursive call stands before "&& whole" so that it still runs after an earlier sub-key
      // has failed.
      whole = exportKeyTree(child, childPath.c_str(), target) && whole;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      whole = false;
    }
  }
  return whole;
}

template <class Key>
void exportRegistryText(JSocket* target, const char* path) {
  try {
    writeText(target, std::string(kRegistryTextHeader) + "\n\n");
    while (*path == '\\') ++path;
    HKEY root = 0;
    const char* subPath = nullptr;
    if (!findRegistryRoot(path, &root, &subPath)) throw new JTextError("unknown root key", __FILE__, __LINE__);
    Key key;
    key.open(root, subPath, KEY_ALL_ACCESS, false);
    // Raising an error for a false result is what keeps syncLightRegistry from moving an
    // incomplete copy over its file.
    if (!exportKeyTree(key, path, target)) throw new JTextError(__FILE__, __LINE__, "incomplete export of %s", path);
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
}

// The template bodies live in this file, so another key class needs its own instantiations here to
// link.
template void exportRegistryText<JSystemRegistryKey>(JSocket*, const char*);
template void exportRegistryText<JLightRegistryKey>(JSocket*, const char*);
template bool exportKeyTree(const JSystemRegistryKey&, const char*, JSocket*);
template bool exportKeyTree(const JLightRegistryKey&, const char*, JSocket*);
