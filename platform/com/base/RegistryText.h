// RegistryText.h - the registry as the run time reads and writes it: default values of keys
// under HKEY_CLASSES_ROOT that hold text, and whole trees.
#pragma once

#include <optional>
#include <string>

#include "platform/com/base/guid.h"
#include "platform/registry/registry.h"

namespace kvcom {

// The brace form of `guid`.
std::u16string guidText(REFGUID guid);

// The text of the default value of `path` beneath `root` (REG_SZ or REG_EXPAND_SZ, without its
// terminator); nothing when the key or value is missing or holds another type.
std::optional<std::u16string> readRegistryText(HKEY root, const std::u16string& path);
// Creates `path` beneath `root` and sets its default value to `text` (REG_SZ, terminated).
// Returns the registry's result.
LONG writeRegistryText(HKEY root, const std::u16string& path, const std::u16string& text);
// Deletes `path` beneath `root` with every key beneath it; ERROR_FILE_NOT_FOUND when missing.
LONG deleteRegistryTree(HKEY root, const std::u16string& path);
// Whether `path` beneath `root` exists and has sub-keys.
bool hasSubKeys(HKEY root, const std::u16string& path);

}  // namespace kvcom
