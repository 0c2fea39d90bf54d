/*
 * Compares JString with plain C strings through construction, joining, comparison, searching,
 * splitting and editing. Arguments out of range throw a JError, and the recorded position in
 * JString's source is part of what is expected, so moving code there means updating the tables
 * here. Several tests pass a string its own text, because an edit may replace the storage that its
 * argument points into.
 */
#include "kvapi/kvutils/jcontainers/JString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JError.h"

namespace {

// `operation` must throw a JError with `text`, JString's source file and `line`.
void expectError(const std::function<void()>& operation, const char* text, int line) {
  // JError is thrown as a pointer, so the handler owns it and deletes it after the last field has
  // been read.
  try {
    operation();
    ADD_FAILURE() << "nothing thrown";
  } catch (JError* error) {
    char described[256];
    error->describe(described, sizeof described);
    EXPECT_STREQ(text, described);
    EXPECT_STREQ("kvactivexctrl\\pictor\\JString", error->file);
    EXPECT_EQ(static_cast<uint32_t>(line), error->line);
    delete error;
  }
}

TEST(JString, NumberTexts) {
  // Radix 10 prints a sign; other radices print the bits of the 32-bit value, so -5 is "fffffffb"
  // in radix 16. An unsigned 16-bit value is widened with zeros and stays "ffff".
  const struct {
    JString value;
    const char* expected;
  } cases[] = {
      {JString(int32_t{-5}, 10), "-5"},
      {JString(int32_t{-5}, 16), "fffffffb"},
      {JString(int32_t{-5}, 8), "37777777773"},
      {JString(int16_t{-1}, 16), "ffffffff"},  // widened with its sign
      {JString(int16_t{-1}, 10), "-1"},
      {JString(uint16_t{0xFFFF}, 16), "ffff"},
      {JString(int32_t{255}, 2), "11111111"},
      {JString(int32_t{INT32_MIN}, 10), "-2147483648"},
      {JString(uint32_t{0xFFFFFFFF}, 10), "4294967295"},
      {JString(uint32_t{0xFFFFFFFF}, 36), "1z141z3"},
      {JString(int32_t{35}, 36), "z"},
      {JString(int32_t{0}, 10), "0"},
      {JString(int32_t{7}, 1), ""},  // radix outside 2 to 36
      {JString(int32_t{7}, 37), ""},
      {JString(1.5), "1.500000"},
      {JString(-0.25f), "-0.250000"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.expected, c.value.text());

  // The text has 309 characters: a sign, 301 digits, the point and six decimals.
  const JString huge(-1e300);  // fixed notation longer than 255 characters, kept whole
  EXPECT_EQ(std::to_string(-1e300), huge.text());
  EXPECT_GT(huge.length(), 255);
}

TEST(JString, ConstructionFromCharactersAndFormats) {
  EXPECT_STREQ("", JString().text());
  EXPECT_STREQ("x", JString('x').text());
  EXPECT_STREQ("", JString('\0').text());
  // The 7 after the 64-bit number comes out right only if all eight bytes of that argument were
  // consumed.
  EXPECT_STREQ("a-9000000000-7", JString("%s%I64d-%d", "a", int64_t{-9000000000}, 7).text());
  const std::string long3000(3000, 'q');
  // A formatted text keeps at most 2047 characters; the rest is dropped without an error, both in
  // the constructor and in assignFormat.
  EXPECT_EQ(long3000.substr(0, 2047), JString("%s", long3000.c_str()).text());
  JString formatted;
  formatted.assignFormat("%s", long3000.c_str());
  EXPECT_EQ(2047, formatted.length());
}

TEST(JString, ConcatenationAndAssignmentFromItsOwnText) {
  const JString ab("ab");
  EXPECT_STREQ("abcd", (ab + JString("cd")).text());
  EXPECT_STREQ("abcd", (ab + "cd").text());
  EXPECT_STREQ("ab", ab.text());

  JString s("xy");
  // Source and target are the same buffer, so its length and text must survive the growth of the
  // target.
  s += s;
  EXPECT_STREQ("xyxy", s.text());
  s += "z";
  EXPECT_STREQ("xyxyz", s.text());
  const JString& self = s;
  s = self;
  EXPECT_STREQ("xyxyz", s.text());
  // The source points into the string's own storage, at index 2 of "xyxyz". Releasing that storage
  // before the copy would read freed memory.
  s = s.text() + 2;
  EXPECT_STREQ("xyz", s.text());
  // The argument is again the target's own text, so formatting has to finish before the old text
  // is replaced.
  s.assignFormat("<%s>", s.text());
  EXPECT_STREQ("<xyz>", s.text());
  JString other;
  other = s;
  // `other` must not see this change, whether or not the two strings shared storage before.
  s = "changed";
  EXPECT_STREQ("<xyz>", other.text());
}

TEST(JString, ComparesInCStringOrder) {
  const struct {
    // Bytes compare as unsigned, so "\xE9" sorts after "abz"; as a signed char it would come
    // first. A shorter text sorts before a longer one that starts with it.
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"ab", "abc", -1}, {"abc", "abd", -1}, {"\xE9", "abz", 1}, {"abc", "abc", 0}, {"", "a", -1}, {"b", "abc", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const JString a(c.a);
    const JString b(c.b);
    // Generic, so the same six operators are tried with a JString and with a plain text on the
    // right.
    const auto check = [&](const auto& right) {
      EXPECT_EQ(c.order == 0, a == right);
      EXPECT_EQ(c.order != 0, a != right);
      EXPECT_EQ(c.order < 0, a < right);
      EXPECT_EQ(c.order <= 0, a <= right);
      EXPECT_EQ(c.order >= 0, a >= right);
      EXPECT_EQ(c.order > 0, a > right);
    };
    check(b);    // another JString
    check(c.b);  // a plain text
  }
}

TEST(JString, IndexReachesTheTerminator) {
  JString s("abcdef");
  EXPECT_EQ('a', s[0]);
  // An index equal to the length is allowed and reads the terminator; one more throws, as the next
  // test shows.
  EXPECT_EQ('\0', s[6]);
  s[2] = '\0';  // a NUL shortens the string
  EXPECT_EQ(2, s.length());
  EXPECT_STREQ("ab", s.text());
}

TEST(JString, OutOfRangeArgumentsThrow) {
  JString s("abcdef");
  JString token("kept");
  const JString comma(",");
  // mid, compareAt and fill take the count before the start. A start equal to the length is
  // accepted as long as nothing is needed beyond it: mid(1, 6) fails on six characters, while
  // mid(0, 6) gives an empty text. fill also refuses a count of 0.
  const struct {
    const char* what;
    std::function<void()> operation;
    int line;
  } cases[] = {
      {"[7]", [&] { s[7]; }, 393},
      {"[-1]", [&] { s[-1]; }, 393},
      {"find text after the end", [&] { s.find("", 7); }, 519},
      {"find text before the start", [&] { s.find(JString("a"), -1); }, 519},
      {"find character after the end", [&] { s.find('a', 7); }, 532},
      {"mid(1, 6)", [&] { s.mid(1, 6); }, 545},
      {"mid(-1, 0)", [&] { s.mid(-1, 0); }, 545},
      {"mid(0, 7)", [&] { s.mid(0, 7); }, 545},
      {"compareAt longer than the other", [&] { s.compareAt(JString("abc"), 4, 0); }, 565},
      {"compareAt past the end", [&] { s.compareAt(JString("abc"), 2, 5); }, 565},
      {"compareAt start after the end", [&] { s.compareAt(JString(""), 0, 7); }, 565},
      {"compareAt negative count", [&] { s.compareAt(JString("abc"), -1, 0); }, 565},
      {"nextToken after the end", [&] { s.nextToken(token, comma, 7); }, 573},
      {"nextToken before the start", [&] { s.nextToken(token, comma, -1); }, 573},
      {"fill(0, 0)", [&] { s.fill(0, 0, 'x'); }, 438},
      {"fill(1, 7)", [&] { s.fill(1, 7, 'x'); }, 438},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectError(c.operation, "out of range", c.line);
  }
  // All rows work on the same two strings, so this shows that no failed call changed them.
  EXPECT_STREQ("abcdef", s.text());
  EXPECT_STREQ("kept", token.text());
}

TEST(JString, FindMidAndCompareAt) {
  const JString s("abcdef");
  // An empty text is found wherever the search starts, even at the end.
  EXPECT_EQ(3, s.find("", 3));
  EXPECT_EQ(6, s.find("", 6));
  EXPECT_EQ(2, s.find("cd", 0));
  EXPECT_EQ(-1, s.find("cd", 3));
  EXPECT_EQ(4, s.find(JString("ef"), 1));
  // Searching for NUL finds the terminator, so the result is the length.
  EXPECT_EQ(6, s.find('\0', 0));
  EXPECT_EQ(5, s.find('f', 5));
  EXPECT_EQ(-1, s.find('a', 1));
  EXPECT_STREQ("", s.mid(0, 6).text());
  // Three characters from index 1, not one character from index 3.
  EXPECT_STREQ("bcd", s.mid(3, 1).text());
  EXPECT_STREQ("abcdef", s.mid(6, 0).text());
  EXPECT_EQ(0, s.compareAt(JString("cdx"), 2, 2));
  // Compares "cde" with "cdx"; only the sign of the result is defined.
  EXPECT_LT(s.compareAt(JString("cdx"), 3, 2), 0);
  EXPECT_GT(s.compareAt(JString("\x01"), 1, 0), 0);
  EXPECT_EQ(0, s.compareAt(JString("xyz"), 0, 6));
}

TEST(JString, FillKeepsTheStartAndDropsTheRest) {
  // The result is `start` old characters followed by `count` new ones. {"abcdef", 2, 1, 'x'} keeps
  // "a", adds "xx" and drops the rest, while {"abc", 3, 3, ' '} makes the string longer.
  const struct {
    const char* text;
    int count;
    int start;
    char c;
    const char* expected;
  } cases[] = {
      {"abcdef", 2, 1, 'x', "axx"}, {"abc", 3, 3, ' ', "abc   "}, {"abc", 1, 1, 'z', "az"},
      {"abc", 2, 0, 'q', "qq"},     {"", 2, 0, '-', "--"},        {"abc", 2, 2, 'y', "abyy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    JString s(c.text);
    s.fill(c.count, c.start, c.c);
    EXPECT_STREQ(c.expected, s.text());
  }
}

TEST(JString, NextTokenWalksTheText) {
  // Leading delimiters are skipped, and one delimiter after the token is consumed. In "a,,,b,c"
  // the first call returns 2, just after the first comma; the second skips two commas, takes "b"
  // at 4 and returns 6; the third ends at the length, 7.
  const struct {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
    std::vector<int> positions;  // returned after each token
  } cases[] = {
      {"pal,1,2", ",", {"pal", "1", "2"}, {4, 6, 7}},
      {",,abc", ",", {"abc"}, {5}},  // skipped delimiters count in the position
      {"a,,,b,c", ",", {"a", "b", "c"}, {2, 6, 7}},
      {"x; y,", ",; ", {"x", "y"}, {2, 5}},
      {"word", "", {"word"}, {4}},
      {"", ",", {}, {}},
      {",,", ",", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const JString s(c.text);
    const JString delimiters(c.delimiters);
    // A known text, so the rows without tokens can show that a failed call leaves the token alone.
    JString token("before");
    int start = 0;
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      start = s.nextToken(token, delimiters, start);
      EXPECT_EQ(c.positions[i], start);
      EXPECT_EQ(c.tokens[i], token.text());
    }
    const std::string last = token.text();
    // With no token left the result is -1, which must not be passed on as a start, since a
    // negative one throws.
    EXPECT_EQ(-1, s.nextToken(token, delimiters, start));
    EXPECT_EQ(last, token.text());
    EXPECT_STREQ(c.text, s.text());
  }
}

TEST(JString, NextTokenIntoTheStringItself) {
  JString s("  first second");
  // The token overwrites the text it is read from. The returned 8 refers to the old text and lies
  // beyond the new one, so it cannot serve as the next start.
  EXPECT_EQ(8, s.nextToken(s, JString(" "), 0));
  EXPECT_STREQ("first", s.text());
}

TEST(JString, CaseOperationsChangeAsciiLettersOnly) {
  JString s("MiXed\xE9");
  // toLower returns the text as it was before the change; makeLower and makeUpper return it
  // changed, and the Copy forms leave the string alone.
  EXPECT_STREQ("MiXed\xE9", s.toLower(0).text());
  EXPECT_STREQ("mixed\xE9", s.text());
  EXPECT_STREQ("MIXED\xE9", s.upperCopy().text());
  EXPECT_STREQ("mixed\xE9", s.text());
  EXPECT_STREQ("MIXED\xE9", s.makeUpper().text());
  EXPECT_STREQ("MIXED\xE9", s.text());
  EXPECT_STREQ("MIXED\xE9", s.toUpper(0).text());
  EXPECT_STREQ("mixed\xE9", s.lowerCopy().text());
  EXPECT_STREQ("mixed\xE9", s.makeLower().text());
  EXPECT_STREQ("mixed\xE9", s.text());
  // These symbols stand directly beside the letter ranges in ASCII, so a bound that is off by one
  // would change them.
  JString symbols("@[`{09");
  EXPECT_STREQ("@[`{09", symbols.makeUpper().text());
  EXPECT_STREQ("@[`{09", symbols.makeLower().text());
}

TEST(JString, ReplaceFromAStart) {
  // A start that is negative or at the length changes nothing here, where find would throw for the
  // negative one. From 2, the '.' at index 1 stays and the one at 3 is replaced.
  const struct {
    const char* what;
    void (*edit)(JString&);
    const char* expected;
  } cases[] = {
      {"replace from 2", [](JString& s) { s.replace('.', '/', 2); }, "a.b/c,d"},
      {"replace at the length", [](JString& s) { s.replace('.', '/', 7); }, "a.b.c,d"},
      {"replace negative start", [](JString& s) { s.replace('.', '/', -1); }, "a.b.c,d"},
      {"replaceAny", [](JString& s) { s.replaceAny(".,", ' ', 0); }, "a b c d"},
      {"replaceAny from 4", [](JString& s) { s.replaceAny(".,", ' ', 4); }, "a.b.c d"},
      {"replaceAny negative start", [](JString& s) { s.replaceAny(".,", ' ', -3); }, "a.b.c,d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JString s("a.b.c,d");
    c.edit(s);
    EXPECT_STREQ(c.expected, s.text());
  }
}

TEST(JString, LengthFormsAndDup) {
  JString s;
  s.fill(70000, 0, 'b');
  EXPECT_EQ(70000, s.length());
  // The short form keeps the low 16 bits: 70000 - 65536 is 4464.
  EXPECT_EQ(int16_t{70000 - 65536}, s.shortLength());
  EXPECT_EQ(70000u, s.unsignedLength());

  char* copy = nullptr;
  const char* returned = s.dup(&copy);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(copy, returned);
  EXPECT_NE(s.text(), copy);
  EXPECT_STREQ(s.text(), copy);
  // The copy comes from the C heap and belongs to the caller, so it is released with free and not
  // with delete.
  std::free(copy);
}

}  // namespace
