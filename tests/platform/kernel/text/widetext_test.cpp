// Tests of the layer's UTF-8 <-> UTF-16 conversions: characters beyond U+FFFF, invalid input, and
// the exact forms that refuse what the display forms replace.
#include "platform/kernel/text/widetext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Invalid bytes are replaced one for one: C0 AF gives two U+FFFD and ED A0 80 gives three. A
// sequence cut off after its lead byte gives one.
TEST(WideText, Utf8ToUtf16) {
  const struct {
    const char* utf8;
    const char16_t* utf16;
  } cases[] = {
      {"plain", u"plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
      {"a\xF0\x9F\x8E\xA5z", u"a\U0001F3A5z"},
      {"cut\xC3", u"cut\uFFFD"},
      {"\xC0\xAFx", u"\uFFFD\uFFFDx"},          // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\x80\xFF", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(std::u16string(c.utf16), kvkernel::utf16FromUtf8(c.utf8));
  }
}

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

// Builds both encodings of a code point with the append functions, then converts each into the
// other, so the converters are checked against a separately built result.
TEST(WideText, EveryCodePointRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates D800 to DFFF are no characters and have no valid encoding; the loop jumps over
    // these 2,048 values and goes on at E000.
    if (cp == 0xD800) cp = 0xE000;
    std::string utf8;
    std::u16string utf16;
    kvkernel::appendUtf8(utf8, cp);
    kvkernel::appendUtf16(utf16, cp);
    std::u16string decoded;
    std::string encoded;
    // Stops at the first mismatch, so that one broken range does not report thousands of code
    // points.
    if (!kvkernel::utf16FromUtf8(utf8, &decoded) || decoded != utf16 || !kvkernel::utf8FromUtf16(utf16, &encoded) ||
        encoded != utf8) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp);
      return;
    }
  }
}

// The overloads with an output pointer return false for input that the one-argument forms would
// repair with U+FFFD. A genuine U+FFFD in the input must therefore still count as valid.
TEST(WideText, ExactFormsRefuseWhatDisplayFormsReplace) {
  const struct {
    const char* utf8;
    bool valid;
  } bytes[] = {
      {"caf\xC3\xA9", true},       {"a\xF0\x9F\x8E\xA5", true},
      {"\xEF\xBF\xBD", true},  // U+FFFD itself
      {"\xF4\x8F\xBF\xBF", true},  {"cut\xC3", false},
      {"\xE2\x82", false},         {"\xC0\xAF", false},  // overlong
      {"\xED\xA0\x80", false},                           // an encoded surrogate
      {"\xF4\x90\x80\x80", false},                       // above U+10FFFF
      {"\xF5\x80\x80\x80", false}, {"\x80", false},
  };
  for (const auto& c : bytes) {
    SCOPED_TRACE(c.utf8);
    std::u16string exact;
    EXPECT_EQ(c.valid, kvkernel::utf16FromUtf8(c.utf8, &exact));
    if (c.valid) {
      // The output is compared only after success; what a refused call leaves in it is not fixed
      // here.
      EXPECT_EQ(kvkernel::utf16FromUtf8(c.utf8), exact);
    }
  }

  // In the last row D800 is followed by the pair D83C DFA5. Two high surrogates in a row do not
  // pair, so the first is unpaired although a valid pair comes next.
  const struct {
    std::u16string utf16;
    bool valid;
  } units[] = {
      {u"a\U0001F3A5", true},
      {std::u16string(u"x") + char16_t(0xDBFF), false},
      {std::u16string(1, char16_t(0xDC00)) + u"y", false},
      {std::u16string(1, char16_t(0xD800)) + u"\U0001F3A5", false},
  };
  for (const auto& c : units) {
    // The display form gives the trace valid UTF-8 even for rows with unpaired surrogates.
    SCOPED_TRACE(kvkernel::utf8FromUtf16(c.utf16));
    std::string exact;
    EXPECT_EQ(c.valid, kvkernel::utf8FromUtf16(c.utf16, &exact));
    if (c.valid) {
      EXPECT_EQ(kvkernel::utf8FromUtf16(c.utf16), exact);
    }
  }
}

}  // namespace
