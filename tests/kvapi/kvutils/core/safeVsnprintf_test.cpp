/*
 * Calls safeVsnprintf through a small variadic wrapper and checks the returned number together
 * with the bytes left in the buffer. Buffers are filled with 'x' first, so that a byte the
 * function wrote can be told from one it left alone.
 */
#include "kvapi/kvutils/core/safeVsnprintf.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace {

int format(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = safeVsnprintf(buffer, size, format, args);
  va_end(args);
  return result;
}

TEST(SafeVsnprintf, CutTextIsTerminatedAndReportedNegative) {
  char buffer[12];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_LT(format(buffer, 8, "%s", "abcdefghijklmnopqrst"), 0);
  EXPECT_STREQ("abcdefg", buffer);
  // Index 8 is the first byte beyond the size that was passed.
  EXPECT_EQ('x', buffer[8]);
  EXPECT_LT(format(buffer, 8, "%d", 12345678), 0);  // no room left for the terminator
  EXPECT_STREQ("1234567", buffer);
}

TEST(SafeVsnprintf, TextThatFitsReturnsItsLengthAndTheLastByteIsNul) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_LT(format(buffer, 0, "%s", "untouched"), 0);  // size 0 writes nothing
  EXPECT_EQ('x', buffer[0]);
  EXPECT_EQ(3, format(buffer, sizeof buffer, "%I64d", int64_t{-42}));
  EXPECT_STREQ("-42", buffer);
  // The text ends at index 3, so this byte would still be 'x' had the function not cleared it.
  EXPECT_EQ('\0', buffer[7]);
}

}  // namespace
