// guid.h - class and interface identifiers, compared and written in the registry's brace form.
//
// The 16-byte GUID record itself is the one Windows Sockets uses (platform/winsock/guiddef.h);
// this header adds the COM names for it and the text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// (38 characters, hexadecimal digits, written upper case, read in either case).
#pragma once

#include <optional>
#include <string_view>

#include "platform/com/base/comerror.h"
#include "platform/com/base/comtypes.h"
#include "platform/winsock/guiddef.h"

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPIID = IID*;
using LPCLSID = CLSID*;

inline constexpr GUID GUID_NULL = {};
inline constexpr IID IID_NULL = {};
inline constexpr CLSID CLSID_NULL = {};

inline constexpr BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
inline constexpr BOOL IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline constexpr BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }

namespace kvcom {

// The GUID written in `text` in the brace form; nothing for any other text (a missing brace,
// a wrong length or separator, a character that is not a hexadecimal digit).
template <class Char>
constexpr std::optional<GUID> parseGuid(std::basic_string_view<Char> text) {
  constexpr std::string_view kShape = "{________-____-____-____-____________}";
  if (text.size() != kShape.size()) return std::nullopt;
  BYTE bytes[16] = {};
  int nibbles = 0;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const auto c = static_cast<char32_t>(text[i]);
    if (kShape[i] != '_') {
      if (c != static_cast<char32_t>(kShape[i])) return std::nullopt;
      continue;
    }
    int digit = -1;
    if (c >= '0' && c <= '9') digit = static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') digit = static_cast<int>(c - 'A') + 10;
    if (c >= 'a' && c <= 'f') digit = static_cast<int>(c - 'a') + 10;
    if (digit < 0) return std::nullopt;
    bytes[nibbles / 2] = static_cast<BYTE>(bytes[nibbles / 2] << 4 | digit);
    ++nibbles;
  }
  GUID guid = {};
  guid.Data1 = DWORD{bytes[0]} << 24 | DWORD{bytes[1]} << 16 | DWORD{bytes[2]} << 8 | bytes[3];
  guid.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  guid.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

// The GUID of a brace-form literal, for identifiers written as the registry shows them.
// A malformed literal does not compile.
consteval GUID guidOf(std::string_view text) { return parseGuid(text).value(); }

}  // namespace kvcom

// Writes the brace form and its terminator into `text`. Returns 39 (the characters written with
// the terminator), or 0 when `capacity` is below 39 (nothing written).
int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity);
// Read the brace form. CLSIDFromString gives CO_E_CLASSSTRING and IIDFromString E_INVALIDARG for
// a null or malformed text, leaving *result unchanged.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID result);
HRESULT IIDFromString(LPCOLESTR text, LPIID result);
