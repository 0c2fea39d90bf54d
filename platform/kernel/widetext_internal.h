// widetext_internal.h - UTF-8 <-> UTF-16 for the layer's wide calls (computer name, environment
// expansion, process image names).
//
// Text inside the system is UTF-8; the wide calls hand out UTF-16 (WCHAR). Neither conversion
// fails: a byte that does not start a valid UTF-8 sequence, and an unpaired surrogate, each
// become U+FFFD.
//
// Thread safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace kvkernel {

std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

}  // namespace kvkernel
