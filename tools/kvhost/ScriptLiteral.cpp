// ScriptLiteral.cpp - reading integers, doubles, booleans and strings.
#include "tools/kvhost/ScriptLiteral.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/com/base/Utf8.h"

namespace {

// Turns one script word into a VARIANT by trying the forms in a fixed order: quoted string,
// boolean, integer, double. The helper here checks only the shape of an integer, so a lone sign is
// refused while "+7" passes; the range is tested by the caller once the digits are read.
bool isInteger(const std::string& text) {
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

bool scriptLiteral(const ScriptWord& word, VARIANT& value, std::string& error) {
  const std::string& text = word.text;
  if (word.quoted) {
    const std::u16string wide = kvcom::fromUtf8(text);
    value.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (value.bstrVal == nullptr) {
      error = "out of memory";
      return false;
    }
    // The type is set only after the allocation worked, so a failure leaves `value` empty.
    value.vt = VT_BSTR;
    return true;
  }
  if (text == "true" || text == "false") {
    value.vt = VT_BOOL;
    value.boolVal = text == "true" ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
  }
  if (!text.empty() && isInteger(text)) {
    errno = 0;
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll reports its own 64-bit overflow through errno, hence the reset above. 2147483648
    // fails here and does not fall through to the double form.
    if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
      error = "integer out of the 32-bit range: " + text;
      return false;
    }
    value.vt = VT_I4;
    value.lVal = static_cast<LONG>(number);
    return true;
  }
  if (!text.empty() && text.find_first_of(".eE") != std::string::npos) {
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(text.c_str(), &end);
    // strtod also reads hexadecimal and NaN spellings, so "0x1.8" would otherwise pass as 1.5;
    // ERANGE refuses "1e999".
    if (end == text.c_str() + text.size() && errno != ERANGE && text.find_first_of("xXnN") == std::string::npos) {
      value.vt = VT_R8;
      value.dblVal = number;
      return true;
    }
  }
  error = "not a literal: " + text;
  return false;
}
