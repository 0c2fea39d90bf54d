// NameText.h - host and source names between the UTF-8 the archive side keeps and the UTF-16
// the host sees, through JUTF8Codec.
//
// Thread safety: any thread.
#pragma once

#include <string>

std::u16string nameToUtf16(const std::string& name);
// A null text gives the empty name.
std::string nameFromUtf16(const char16_t* text);
