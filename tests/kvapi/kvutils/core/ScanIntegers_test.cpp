/*
 * Compares scanIntegers with std::sscanf on patterns of %d fields, then checks numbers too large
 * for int and text that ends without a null. The count returned is of the fields stored, and
 * reading stops at the first mismatch.
 */
#include "kvapi/kvutils/core/ScanIntegers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace {

constexpr const char* kPattern = "%d/%d/%d %d:%d:%d.%d";

TEST(ScanIntegers, ReadsAsSscanfDoes) {
  // Whitespace may come before a number but not before a literal, so "1 /2" stops after one field.
  // In "1/2/20034:05" the third number takes all of 20034 and the colon then stops the scan at 3.
  const char* texts[] = {"1/2/2003 4:05:06.7",
                         " 1/ 2/ 2003   4: 5: 6. 7",
                         "+1/-2/3\t\n4:5:6.7 tail",
                         "1/2/20034:05:06.7",
                         "1 /2/2003 4:05:06.7",
                         "1/2/2003 4:05:06",
                         "1/2/2003 4:05:06.",
                         "1/2/2003 4:05:06 .7",
                         "-/2",
                         "+",
                         "12:30:00 25/12/2005",
                         "",
                         "0x10/2/3 4:5:6.7",
                         "2147483647/-2147483648/0 0:0:0.0"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::array<int, 7> expected{}, got{};
    int expectedCount = std::sscanf(text, kPattern, &expected[0], &expected[1], &expected[2], &expected[3],
                                    &expected[4], &expected[5], &expected[6]);
    // For empty text sscanf returns EOF, where scanIntegers must return 0.
    if (expectedCount == EOF) expectedCount = 0;
    EXPECT_EQ(expectedCount,
              scanIntegers(text, kPattern, {&got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6]}));
    EXPECT_EQ(expected, got);
  }
}

TEST(ScanIntegers, StopsAtANumberOutsideTheIntRange) {
  // These rows have fixed answers because sscanf has undefined behaviour when a number does not
  // fit.
  const struct {
    const char* text;
    int count;
  } cases[] = {{"2147483648/1/2000", 0}, {"1/-2147483649/2000", 1}, {"1/2/99999999999999999999", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int a = -7, b = -7, d = -7;
    EXPECT_EQ(c.count, scanIntegers(c.text, "%d/%d/%d", {&a, &b, &d}));
    EXPECT_EQ(-7, d);  // the field that overflowed, or a later one, is left alone
  }
}

TEST(ScanIntegers, ReadsOnlyTheGivenText) {
  int a = 0, b = 0;
  // The view ends after "12/", so the 3 that follows in memory must not be read.
  EXPECT_EQ(1, scanIntegers(std::string_view("12/34", 3), "%d/%d", {&a, &b}));
  EXPECT_EQ(12, a);
}

}  // namespace
