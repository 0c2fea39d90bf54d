/*
 * Checks kvSnprintf and kvSscanf with the I64 length modifier, and how cut output is reported.
 * print64 formats a single 64-bit value for the table of formats; the other tests call the
 * functions directly with several arguments or a chosen buffer size.
 */
#include "platform/kernel/text/crtformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The buffer must hold the longest case, 300 prefix letters and 13 digits; cut text would return
// -1 and fail the length check.
std::string print64(const std::string& format, uint64_t value) {
  char buffer[512];
  const int length = kvSnprintf(buffer, sizeof buffer, format.c_str(), value);
  EXPECT_EQ(static_cast<int>(std::strlen(buffer)), length);
  return buffer;
}

TEST(CrtFormat, ReadsI64AsLongLong) {
  const std::string longPrefix(300, 'a');  // past the stack copy of the format
  const struct {
    std::string format;
    uint64_t value;
    std::string expected;
  } cases[] = {
      {"%I64d", static_cast<uint64_t>(-9000000000LL), "-9000000000"},
      {"%I64u", UINT64_MAX, "18446744073709551615"},
      {"%I64x", 0x123456789abcdef0ULL, "123456789abcdef0"},
      {"%.16I64x", 0x1f, "000000000000001f"},
      {"%08I64X", 0xabc, "00000ABC"},
      {"%-6I64d|", 42, "42    |"},
      {"I64 %I64d I64", 5, "I64 5 I64"},
      {"%%I64d", 5, "%I64d"},
      {"%llu", 7, "7"},
      {longPrefix + "%I64d", 1ULL << 40, longPrefix + "1099511627776"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(c.expected, print64(c.format, c.value));
  }
}

TEST(CrtFormat, RewritesEveryModifierAmongOtherConversions) {
  char buffer[256];
  const int length =
      kvSnprintf(buffer, sizeof buffer, "XKV_%.16I64x_%.8x_%s_%I64u", 0xabcdef12345ULL, 0x1234u, "W", 7ULL);
  EXPECT_STREQ("XKV_00000abcdef12345_00001234_W_7", buffer);
  // 4 for XKV_, 16 digits, 1, 8 digits, then _W_7 with 4 characters: 33.
  EXPECT_EQ(33, length);
}

TEST(CrtFormat, CutTextIsTerminatedAndReportedAsMinusOne) {
  const struct {
    size_t size;
    const char* text;
    int result;
    const char* kept;
  } cases[] = {
      {8, "abcdefghijklmnopqrst", -1, "abcdefg"},
      {8, "abcdefgh", -1, "abcdefg"},  // no room for the terminator
      {8, "abcdefg", 7, "abcdefg"},
      {8, "", 0, ""},
      {1, "a", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[16];
    // The filler exposes a write past c.size, and a last byte that was left untouched.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(c.result, kvSnprintf(buffer, c.size, "%s", c.text));
    EXPECT_STREQ(c.kept, buffer);
    // This holds for the empty text too, whose own terminator is at index 0, so the last byte is
    // cleared whatever the length.
    EXPECT_EQ('\0', buffer[c.size - 1]);
    EXPECT_EQ('x', buffer[c.size]);
  }
}

TEST(CrtFormat, SizeZeroWritesNothing) {
  char buffer[4] = "xyz";
  EXPECT_EQ(-1, kvSnprintf(buffer, 0, "%s", "a"));
  EXPECT_STREQ("xyz", buffer);
}

TEST(CrtFormat, ScanReadsI64) {
  int64_t signedValue = 0;
  uint64_t hexValue = 0;
  uint64_t unsignedValue = 0;
  // %*s reads the word skip without storing or counting it, so four conversions report 3.
  EXPECT_EQ(3, kvSscanf("-9000000000 skip 1f 18446744073709551615", "%I64d %*s %I64x %I64u", &signedValue, &hexValue,
                        &unsignedValue));
  EXPECT_EQ(-9000000000LL, signedValue);
  EXPECT_EQ(0x1fu, hexValue);
  EXPECT_EQ(UINT64_MAX, unsignedValue);
  // Input that ends before the first conversion gives EOF, not 0.
  EXPECT_EQ(EOF, kvSscanf("", "%I64d", &signedValue));
}

}  // namespace
