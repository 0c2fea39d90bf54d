// key_tree.cpp - lookups in the key tree with case-insensitive names.
#include "platform/registry/key_tree.h"

#include <algorithm>

namespace {

char16_t foldUnit(char16_t c) {
  const bool asciiLower = c >= u'a' && c <= u'z';
  // 0xF7 is the division sign, not a letter, and 0xFF stays out because its capital lies beyond
  // Latin-1. So 0xE9 folds to 0xC9.
  const bool latin1Lower = c >= 0xE0 && c <= 0xFE && c != 0xF7;
  return asciiLower || latin1Lower ? static_cast<char16_t>(c - 0x20) : c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
  // Passing both ends makes names of different length unequal instead of reading past the shorter
  // one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return foldUnit(x) == foldUnit(y); });
}

}  // namespace

std::u16string foldName(std::u16string_view name) {
  std::u16string folded(name);
  std::transform(folded.begin(), folded.end(), folded.begin(), foldUnit);
  return folded;
}

KeyPath splitKeyPath(std::u16string_view path) {
  KeyPath names;
  while (!path.empty()) {
    // Without a backslash, find returns npos, and min turns that into the rest of the path. In
    // "A\\B" with two backslashes, the second round has `end` 0 and adds no name.
    const size_t end = std::min(path.find(u'\\'), path.size());
    if (end > 0) names.emplace_back(path.substr(0, end));
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return names;
}

RegKey* findKeyPath(RegKey& top, const KeyPath& path) {
  RegKey* key = &top;
  // An empty path gives `top` itself, and the walk stops at the first missing name.
  for (size_t i = 0; key && i < path.size(); ++i) key = key->findSubKey(path[i]);
  return key;
}

// An empty path creates nothing and returns `top`. The flag is rewritten at each name, so it ends
// up describing the last one.
RegKey& createKeyPath(RegKey& top, const KeyPath& path, FILETIME now, bool* created) {
  RegKey* key = &top;
  *created = false;
  for (const std::u16string& name : path) {
    RegKey* next = key->findSubKey(name);
    *created = next == nullptr;
    if (*created) {
      key->lastWrite = now;
      next = &key->obtainSubKey(name);
      next->lastWrite = now;
    }
    key = next;
  }
  return *key;
}

RegKey* RegKey::findSubKey(std::u16string_view name) const {
  const auto it = subKeys.find(foldName(name));
  return it == subKeys.end() ? nullptr : it->second.get();
}

RegKey& RegKey::obtainSubKey(std::u16string_view name) {
  // Indexing inserts an empty slot for a new name, which must be filled before returning because
  // lookups dereference what they find.
  std::unique_ptr<RegKey>& slot = subKeys[foldName(name)];
  if (!slot) {
    slot = std::make_unique<RegKey>();
    // The spelling is set at creation; asking later in another case does not rename the key.
    slot->name = name;
  }
  return *slot;
}

RegValue* RegKey::findValue(std::u16string_view name) {
  const auto it = std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return sameName(v.name, name); });
  return it == values.end() ? nullptr : &*it;
}

void RegKey::setValue(std::u16string_view name, DWORD type, std::vector<BYTE> data) {
  RegValue* value = findValue(name);
  // Appending may move the vector's elements, so pointers from an earlier findValue do not survive
  // it. An existing value keeps its position and spelling.
  if (!value) value = &values.emplace_back(RegValue{std::u16string(name), 0, {}});
  value->type = type;
  value->data = std::move(data);
}

bool RegKey::deleteValue(std::u16string_view name) {
  const RegValue* value = findValue(name);
  if (!value) return false;
  // Turns the element's address into an index, since erase needs an iterator. Later values move
  // down by one.
  values.erase(values.begin() + (value - values.data()));
  return true;
}
