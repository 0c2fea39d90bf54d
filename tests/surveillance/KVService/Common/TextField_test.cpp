// Text members: cut at their room without splitting a UTF-8 character, plain and appended; and
// compared without the case of ASCII letters.
#include "surveillance/KVService/Common/TextField.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Field size is 256 here, so at most 255 bytes plus the terminator fit. With 254 letters and the
// 2-byte e the text needs 256 bytes, so the whole character goes and 254 remain; with 253 letters
// the e still fits and only the "y" is lost.
TEST(TextField, CutsAtTheRoomBeforeAnIncompleteCharacter) {
  const std::string e = "\xc3\xa9";         // 2 bytes
  const std::string euro = "\xe2\x82\xac";  // 3 bytes
  const struct {
    std::string before;
    std::string text;
    bool append;
    std::string expected;
  } cases[] = {
      {"old", "", false, ""},
      {"", "gate", false, "gate"},
      {"", std::string(255, 'x'), false, std::string(255, 'x')},
      {"", std::string(256, 'x'), false, std::string(255, 'x')},
      {"", std::string(254, 'x') + e, false, std::string(254, 'x')},
      {"", std::string(253, 'x') + e + "y", false, std::string(253, 'x') + e},
      {"", std::string(253, 'x') + euro, false, std::string(253, 'x')},
      {"", std::string(252, 'x') + euro, false, std::string(252, 'x') + euro},
      {"Gate ", "%t", true, "Gate %t"},
      {std::string(250, 'b'), "0123456789", true, std::string(250, 'b') + "01234"},
      {std::string(253, 'b'), euro, true, std::string(253, 'b')},
      {std::string(255, 'b'), "z", true, std::string(255, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20) + "... (" + std::to_string(c.text.size()) + ")");
    char field[256];
    // The starting text must fit the field with its terminator; the longest case is 255 bytes,
    // which leaves an append no room.
    std::strcpy(field, c.before.c_str());
    copyTextField(field, sizeof field, c.text.c_str(), c.append);
    EXPECT_EQ(c.expected, field);
  }
  // Null text empties the field in the plain form instead of leaving "old" there.
  char field[256] = "old";
  copyTextField(field, sizeof field, nullptr);
  EXPECT_STREQ("", field);
}

// The characters '@', '[', '`' and '{' border the ASCII letter ranges. '@' (0x40) and '`' (0x60)
// differ just by the bit that separates letter cases, so folding that bit without a range check
// would fail here.
TEST(TextField, ComparesWithoutTheCaseOfAsciiLettersOnly) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Gate", "gATE", true}, {"", "", true},    {"Gate", "Gate2", false},        {"Gate2", "Gate", false},
      {"@[`{", "@[`{", true}, {"@", "`", false}, {"\xc3\xa9", "\xc3\x89", false}, {"\xc3\x89T", "\xc3\x89t", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.same, sameTextIgnoringCase(c.a, c.b));
    EXPECT_EQ(c.same, sameTextIgnoringCase(c.b, c.a));
  }
  // Null compares like an empty string.
  EXPECT_TRUE(sameTextIgnoringCase(nullptr, ""));
  EXPECT_FALSE(sameTextIgnoringCase(nullptr, "a"));
}

}  // namespace
