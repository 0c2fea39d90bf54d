/*
 * Turns script words into typed values and compares type and text in a single string, with
 * rejections in the same table. Quoting decides first: a quoted 42 is a string, while an unquoted
 * one has to read as a number or a boolean.
 */
#include "tools/kvhost/ScriptLiteral.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ValueText.h"
#include "common/VariantTypeName.h"
#include "platform/com/base/Utf8.h"

namespace {

// "<type> <text>" of the literal's value, or "!" + error.
std::string literal(const std::string& text, bool quoted = false) {
  VARIANT value;
  VariantInit(&value);
  std::string error;
  if (!scriptLiteral({text, quoted}, value, error)) return "!" + error;
  const std::string out = std::string(variantTypeName(value.vt)) + " " + kvcom::toUtf8(valueText(value));
  // The text has already been copied into `out`, so the value, which may own a string, can be
  // freed.
  VariantClear(&value);
  return out;
}

TEST(ScriptLiteral, ReadsTypedLiterals) {
  // 2147483648 is one past the largest 32-bit integer and is refused, not widened to a double.
  // Hexadecimal floats, nan and the overflowing 1e999 are refused too, although the C library's
  // strtod would parse them.
  const struct {
    const char* text;
    bool quoted;
    const char* value;
  } cases[] = {
      {"42", false, "VT_I4 42"},
      {"-2147483648", false, "VT_I4 -2147483648"},
      {"+7", false, "VT_I4 7"},
      {"1.5", false, "VT_R8 1.5"},
      {"-2e3", false, "VT_R8 -2000"},
      {"true", false, "VT_BOOL -1"},
      {"false", false, "VT_BOOL 0"},
      {"42", true, "VT_BSTR 42"},
      {"caf\xC3\xA9", true, "VT_BSTR caf\xC3\xA9"},
      {"", true, "VT_BSTR "},
      {"2147483648", false, "!integer out of the 32-bit range: 2147483648"},
      {"99999999999999999999", false, "!integer out of the 32-bit range: 99999999999999999999"},
      {"1.5x", false, "!not a literal: 1.5x"},
      {"nan.", false, "!not a literal: nan."},
      {"0x1p3", false, "!not a literal: 0x1p3"},
      {"True", false, "!not a literal: True"},
      {"-", false, "!not a literal: -"},
      {"1e999", false, "!not a literal: 1e999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, literal(c.text, c.quoted));
  }
}

}  // namespace
