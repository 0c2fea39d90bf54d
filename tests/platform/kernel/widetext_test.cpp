// Tests of the layer's UTF-8 <-> UTF-16 conversions: characters beyond U+FFFF and invalid input.
#include "platform/kernel/widetext_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Covers sequences of one to four bytes; the four-byte one becomes a surrogate pair. Each byte of
// an invalid sequence gives its own U+FFFD.
TEST(WideText, Utf8ToUtf16) {
  const struct {
    const char* utf8;
    const char16_t* utf16;
  } cases[] = {
      {"plain", u"plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"a\xF0\x9F\x8E\xA5z", u"a\U0001F3A5z"},
      {"cut\xC3", u"cut\uFFFD"},
      {"\xC0\xAFx", u"\uFFFD\uFFFDx"},        // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\x80\xFF", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Wrapping the pointer in a string compares the text and not the address.
    EXPECT_EQ(std::u16string(c.utf16), kvkernel::utf16FromUtf8(c.utf8));
  }
}

// An unpaired surrogate, whether last or before a letter, becomes EF BF BD and the letter beside
// it is kept.
TEST(WideText, Utf16ToUtf8) {
  const struct {
    std::u16string utf16;
    const char* utf8;
  } cases[] = {
      {u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {u"a\U0001F3A5z", "a\xF0\x9F\x8E\xA5z"},
      {std::u16string(u"x") + char16_t(0xD800), "x\xEF\xBF\xBD"},
      {std::u16string(1, char16_t(0xDC00)) + u"y", "\xEF\xBF\xBDy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(c.utf8, kvkernel::utf8FromUtf16(c.utf16));
  }
}

}  // namespace
