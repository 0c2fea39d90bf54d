// name_text.h - the text forms of names: Linux names (UTF-8) and Windows names (UTF-16), and
// the way Win32 calls return text into a caller's buffer.
//
// Unlike display conversions these never substitute: a name that has no exact form on the other
// side is refused, so that no call reaches a file other than the one named.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/base/types.h"
#include "platform/kernel/text/widetext.h"

namespace kvfiles {

// `text` in UTF-8; false for an unpaired surrogate.
inline bool utf8FromUtf16(std::u16string_view text, std::string* out) { return kvkernel::utf8FromUtf16(text, out); }
// `text` in UTF-16; false for a byte sequence that is not UTF-8.
inline bool utf16FromUtf8(std::string_view text, std::u16string* out) { return kvkernel::utf16FromUtf8(text, out); }

// Copies `text` and a terminating NUL into `buffer` of `size` units when they fit and returns
// the length of `text`; otherwise leaves `buffer` alone and returns the size needed, NUL
// included.
template <class Unit>
DWORD copyOutText(std::basic_string_view<Unit> text, Unit* buffer, DWORD size) {
  const DWORD length = static_cast<DWORD>(text.size());
  if (buffer == nullptr || size <= length) return length + 1;
  text.copy(buffer, length);
  buffer[length] = Unit{0};
  return length;
}

}  // namespace kvfiles
