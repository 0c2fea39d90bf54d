// Tests of the environment block and of %NAME% expansion.
#include "platform/kernel/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Two variables with known values are set, so the walk can count them among whatever else the
// process inherited.
TEST(EnvironmentStrings, BlockHoldsEachEntryOnceAndEndsWithTwoZeros) {
  ScopedEnv firstVariable("KV_ENV_FIRST", "one");
  ScopedEnv secondVariable("KV_ENV_SECOND", "two words");
  LPCH block = GetEnvironmentStringsA();
  ASSERT_NE(nullptr, block);
  int first = 0, second = 0;
  const char* entry = block;
  // Entries lie back to back, each with its own zero. An empty entry marks the end, so the loop
  // stops on the block's second zero.
  for (; *entry != '\0'; entry += std::string(entry).size() + 1) {
    first += std::string(entry) == "KV_ENV_FIRST=one";
    second += std::string(entry) == "KV_ENV_SECOND=two words";
  }
  EXPECT_EQ(1, first);
  EXPECT_EQ(1, second);
  EXPECT_EQ('\0', entry[0]);
  EXPECT_TRUE(FreeEnvironmentStringsA(block));
  EXPECT_FALSE(FreeEnvironmentStringsA(nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(ExpandEnvironmentStrings, ReplacesSetNamesOnly) {
  ScopedEnv dir("KV_ENV_DIR", "C:\\Korvane \xC3\xA9t\xC3\xA9");
  // This name has no value, so its reference must stay as written, percent signs included.
  ScopedEnv unset("KV_ENV_UNSET", nullptr);
  // The first value holds UTF-8 bytes that must come out as UTF-16. A "%" without a partner and an
  // empty "%%" pass through unchanged.
  const struct {
    const char16_t* source;
    const char16_t* expanded;
  } cases[] = {
      {u"%KV_ENV_DIR%\\log", u"C:\\Korvane \u00E9t\u00E9\\log"},
      {u"a%KV_ENV_DIR%b%KV_ENV_DIR%", u"aC:\\Korvane \u00E9t\u00E9bC:\\Korvane \u00E9t\u00E9"},
      {u"%KV_ENV_UNSET%\\x", u"%KV_ENV_UNSET%\\x"},
      {u"100% sure", u"100% sure"},
      {u"%%", u"%%"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    const std::u16string expected = c.expanded;
    SCOPED_TRACE(testing::Message() << expected.size());
    WCHAR out[128];
    // The count includes the closing zero, so even the empty source gives 1.
    EXPECT_EQ(expected.size() + 1, ExpandEnvironmentStringsW(c.source, out, 128));
    EXPECT_EQ(expected, std::u16string(out));
  }
}

TEST(ExpandEnvironmentStrings, SmallBufferGetsTheSizeAndNoText) {
  ScopedEnv dir("KV_ENV_DIR", "abcdef");
  WCHAR out[4] = u"xyz";
  // "abcdef/x" is 8 units and its zero makes 9. The buffer of 4 keeps "xyz", which shows that no
  // partial text is written.
  EXPECT_EQ(9u, ExpandEnvironmentStringsW(u"%KV_ENV_DIR%/x", out, 4));
  EXPECT_EQ(std::u16string(u"xyz"), out);
  EXPECT_EQ(9u, ExpandEnvironmentStringsW(u"%KV_ENV_DIR%/x", nullptr, 0));
  EXPECT_EQ(0u, ExpandEnvironmentStringsW(nullptr, out, 4));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
