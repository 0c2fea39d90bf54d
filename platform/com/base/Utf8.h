// Utf8.h - UTF-16 text to UTF-8 and back, for paths and exception texts.
//
// The run time's names for the display conversions of widetext.h: unpaired surrogates and
// invalid bytes become U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/text/widetext.h"

namespace kvcom {

inline std::string toUtf8(std::u16string_view text) { return kvkernel::utf8FromUtf16(text); }
inline std::u16string fromUtf8(std::string_view text) { return kvkernel::utf16FromUtf8(text); }

}  // namespace kvcom
