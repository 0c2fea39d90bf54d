// FileNameText.h - path and name texts between the libraries' UTF-8 and the file calls' UTF-16.
//
// The conversions are exact in both directions: a path that is not valid UTF-8 is refused
// rather than shortened, so that no call reaches a file other than the one named, and a name
// the system returns converts back to the same path.
//
// Thread safety: reentrant.
#pragma once

#include <string>

#include "platform/kernel/base/types.h"

// `path` in UTF-16; a null path is the empty name. Raises JSysError ERROR_INVALID_NAME (123)
// with `function` for a text that is not UTF-8.
std::u16string widePath(const char* path, const char* function);
// `name` in UTF-8; a unit sequence without an exact form (an unpaired surrogate) raises
// JSysError ERROR_INVALID_NAME with `function`.
std::string utf8Name(const WCHAR* name, const char* function);
