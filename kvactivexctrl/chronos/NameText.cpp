// NameText.cpp - the name conversions.
#include "kvactivexctrl/chronos/NameText.h"

#include <vector>

#include "kvapi/kvutils/core/JUTF8Codec.h"

std::u16string nameToUtf16(const std::string& name) {
  // Well-formed UTF-8 never decodes to more UTF-16 units than it has bytes, so this holds text and
  // terminator.
  std::vector<WCHAR> units(name.size() + 1);
  JUTF8Codec::widen(name.c_str(), units.data());
  return std::u16string(units.data());
}

std::string nameFromUtf16(const char16_t* text) { return JUTF8Codec::toUTF8String(text); }
