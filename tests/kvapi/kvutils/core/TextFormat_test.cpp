/*
 * Checks printf-style formatting into a caller's string, which replaces the old contents and cuts
 * the result at 2047 characters or units.
 */
#include "kvapi/kvutils/core/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(TextFormat, FormatsWithI64) {
  std::string out = "old";
  // The value needs more than 32 bits, so reading %I64d as a plain int would show. The returned
  // reference is the output string itself.
  std::string& result = formatString(out, "%s=%I64d/%x", "v", int64_t{-9000000000}, 31u);
  EXPECT_EQ(&out, &result);
  EXPECT_EQ("v=-9000000000/1f", out);
  formatToString(out, "%.16I64x", uint64_t{0xabc});
  EXPECT_EQ("0000000000000abc", out);
}

TEST(TextFormat, LongResultsKeepTheFirst2047Characters) {
  std::string long3000;
  for (int i = 0; i < 3000; ++i) long3000 += static_cast<char>('a' + i % 26);
  std::string out;
  EXPECT_EQ(long3000.substr(0, 2047), formatString(out, "%s", long3000.c_str()));
  formatToString(out, "%s", long3000.c_str());
  EXPECT_EQ(long3000.substr(0, 2047), out);
}

TEST(TextFormat, WideFormattingDecodesTheResult) {
  std::u16string out = u"old";
  formatToWString(out, "%s=%d", "K\xC3\xB6rvane \xE2\x82\xAC", 5);
  EXPECT_EQ(u"K\u00F6rvane \u20AC=5", out);
}

TEST(TextFormat, WideResultsKeepTheFirst2047Units) {
  // The limit counts decoded units, not bytes: 2047 euro signs take 6141 bytes of UTF-8, and a cut
  // at 2047 bytes would leave only 682.
  const struct {
    const char* character;  // UTF-8
    char16_t unit;
  } cases[] = {{"a", u'a'}, {"\xC3\xA9", u'\u00E9'}, {"\xE2\x82\xAC", u'\u20AC'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    std::string text;
    for (int i = 0; i < 3000; ++i) text += c.character;
    std::u16string out;
    formatToWString(out, "%s", text.c_str());
    EXPECT_EQ(std::u16string(2047, c.unit), out);
  }
}

}  // namespace
