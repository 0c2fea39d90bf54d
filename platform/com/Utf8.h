// Utf8.h - UTF-16 text to UTF-8 and back, for paths and exception texts.
#pragma once

#include <string>
#include <string_view>

namespace kvcom {

// Unpaired surrogates and invalid bytes become U+FFFD.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

}  // namespace kvcom
