// guid.cpp - the brace form of GUIDs.
#include "platform/com/base/guid.h"

#include <string_view>

namespace {

// Converts GUIDs between the 16-byte record and the brace form. Reading goes through parseText,
// which turns a null pointer into an empty optional before a string view is built on it, and then
// through the parser in the header; the two public readers differ only in the error they return.
// Writing lays the fields out as bytes in printed order and emits two digits for each.
std::optional<GUID> parseText(LPCOLESTR text) {
  if (text == nullptr) return std::nullopt;
  return kvcom::parseGuid(std::u16string_view(text));
}

}  // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
  // 38 visible characters and the terminator.
  constexpr int kLength = 39;
  if (text == nullptr || capacity < kLength) return 0;
  // Data1 to Data3 are split by shifts, high byte first, so the text does not depend on the
  // machine's byte order.
  const BYTE bytes[16] = {static_cast<BYTE>(guid.Data1 >> 24),
                          static_cast<BYTE>(guid.Data1 >> 16),
                          static_cast<BYTE>(guid.Data1 >> 8),
                          static_cast<BYTE>(guid.Data1),
                          static_cast<BYTE>(guid.Data2 >> 8),
                          static_cast<BYTE>(guid.Data2),
                          static_cast<BYTE>(guid.Data3 >> 8),
                          static_cast<BYTE>(guid.Data3),
                          guid.Data4[0],
                          guid.Data4[1],
                          guid.Data4[2],
                          guid.Data4[3],
                          guid.Data4[4],
                          guid.Data4[5],
                          guid.Data4[6],
                          guid.Data4[7]};
  constexpr char kDigits[] = "0123456789ABCDEF";
  OLECHAR* out = text;
  *out++ = u'{';
  for (int i = 0; i < 16; ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = u'-';
    *out++ = static_cast<OLECHAR>(kDigits[bytes[i] >> 4]);
    *out++ = static_cast<OLECHAR>(kDigits[bytes[i] & 0xF]);
  }
  *out++ = u'}';
  *out = u'\0';
  return kLength;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID result) {
  const std::optional<GUID> guid = parseText(text);
  // A null result pointer gets the same error as malformed text.
  if (!guid || result == nullptr) return CO_E_CLASSSTRING;
  *result = *guid;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID result) {
  const std::optional<GUID> guid = parseText(text);
  if (!guid || result == nullptr) return E_INVALIDARG;
  *result = *guid;
  return S_OK;
}
