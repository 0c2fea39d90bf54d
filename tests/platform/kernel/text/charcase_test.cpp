// Tests of the case conversion of character buffers: the letter blocks mapped, what stays, and
// the 8-bit forms limited to Windows-1252.
#include "platform/kernel/text/charcase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharCase, MapsLettersOfEachBlock) {
  const struct {
    char16_t lower;
    char16_t upper;
  } pairs[] = {{u'a', u'A'},     {u'z', u'Z'},     {0x00E9, 0x00C9}, {0x00FF, 0x0178},
               {0x0101, 0x0100}, {0x013A, 0x0139}, {0x017E, 0x017D}, {0x03B1, 0x0391},
               {0x0436, 0x0416}, {0x0451, 0x0401}, {0x0461, 0x0460}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(static_cast<int>(pair.lower));
    char16_t unit = pair.lower;
    CharUpperBuffW(&unit, 1);
    EXPECT_EQ(pair.upper, unit);
    CharLowerBuffW(&unit, 1);
    EXPECT_EQ(pair.lower, unit);
  }
  // No other case of one unit, or no letter at all.
  std::u16string same = u"\u00df\u00f7\u03c2 1-\u4e2d";
  const std::u16string before = same;
  EXPECT_EQ(same.size(), CharUpperBuffW(same.data(), static_cast<DWORD>(same.size())));
  EXPECT_EQ(before, same);
}

TEST(CharCase, EightBitFormsKeepToTheCodePage) {
  std::string text = "ab\xE0\x9A\xFF\xB5Z";
  EXPECT_EQ(text.size(), CharUpperBuffA(text.data(), static_cast<DWORD>(text.size())));
  EXPECT_EQ("AB\xC0\x8A\x9F\xB5Z", text);  // micro sign: its capital is not in the code page
  CharLowerBuffA(text.data(), 2);
  EXPECT_EQ("ab\xC0\x8A\x9F\xB5Z", text);
  EXPECT_EQ(0u, CharLowerBuffA(nullptr, 3));
}

}  // namespace
