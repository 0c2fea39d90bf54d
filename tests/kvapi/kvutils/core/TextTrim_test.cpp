/*
 * Runs each text through trimLeft and trimRight, first as a narrow string and then as a UTF-16
 * one, and compares both results with one table. The functions edit their argument in place, so
 * every call works on its own fresh copy.
 */
#include "kvapi/kvutils/core/TextTrim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Widens unit by unit, which is right for ASCII texts only.
std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(TextTrim, RemovesBlanksOnlyAtTheirEnd) {
  const struct {
    std::string text;
    std::string left;
    std::string right;
  } cases[] = {
      {"  a b  ", "a b  ", "  a b"},
      {"a  \t", "a  \t", "a  \t"},  // a tab is not a blank
      {"\t a", "\t a", "\t a"},
      {"   ", "", ""},
      {"", "", ""},
      {"x", "x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    std::string left = c.text;
    std::string right = c.text;
    // Comparing addresses shows that the argument itself is returned, not a copy.
    EXPECT_EQ(&left, &trimLeft(left));
    EXPECT_EQ(&right, &trimRight(right));
    EXPECT_EQ(c.left, left);
    EXPECT_EQ(c.right, right);
    std::u16string wideLeft = wide(c.text);
    std::u16string wideRight = wide(c.text);
    EXPECT_EQ(&wideLeft, &trimLeft(wideLeft));
    EXPECT_EQ(&wideRight, &trimRight(wideRight));
    EXPECT_EQ(wide(c.left), wideLeft);
    EXPECT_EQ(wide(c.right), wideRight);
  }
}

}  // namespace
