// key_tree.h - the registry's tree of keys and typed values, with its name rules.
//
// Names are compared case-insensitively and kept as given. Sub-keys are ordered by their folded
// names (case-insensitive alphabetical by UTF-16 units); values keep creation order.
//
// Thread safety: none; the registry state guards every tree.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/base/types.h"

struct RegValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct RegKey {
  std::u16string name;
  FILETIME lastWrite{};
  std::vector<RegValue> values;
  std::map<std::u16string, std::unique_ptr<RegKey>> subKeys;  // by foldName(name)

  // The sub-key named `name` (any case), or null.
  RegKey* findSubKey(std::u16string_view name) const;
  // The sub-key named `name`, created empty when absent.
  RegKey& obtainSubKey(std::u16string_view name);
  // The value named `name` (any case), or null.
  RegValue* findValue(std::u16string_view name);
  // Replaces the type and bytes of the value named `name`, or appends a new value.
  void setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data);
  // Removes the value named `name`; false when there is none.
  bool deleteValue(std::u16string_view name);
};

using KeyPath = std::vector<std::u16string>;

// The case-folded form of `name`: ASCII and Latin-1 letters in upper case.
std::u16string foldName(std::u16string_view name);
// The names of a backslash-separated path, empty ones dropped.
KeyPath splitKeyPath(std::u16string_view path);
// The key at `path` beneath `top` (names in any case), or null.
RegKey* findKeyPath(RegKey& top, const KeyPath& path);
// The key at `path` beneath `top`, created with every missing key above it. Each key created
// and the key it was created in get `now` as their last write time; *created tells whether the
// last key was created.
RegKey& createKeyPath(RegKey& top, const KeyPath& path, FILETIME now, bool* created);
