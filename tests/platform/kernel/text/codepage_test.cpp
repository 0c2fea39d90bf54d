/*
 * Converts byte strings to UTF-16 and back under Windows-1252 and UTF-8 and compares the results,
 * the replacement characters and the error codes. The helpers widen and narrow go through a fixed
 * 64-element buffer and turn the returned count into a string, so a refused conversion shows up as
 * an empty one. Tests that check an error read GetLastError straight after the failing call,
 * before another call can change it. Cases that need a null buffer, a short buffer or a length of
 * -1 call the conversion functions directly.
 */
#include "platform/kernel/text/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

// A failed call returns 0, so the result is empty and the uninitialised units are not read. Input
// that needs more than 64 units would look the same.
std::u16string widen(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  char16_t units[64];
  const int count = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), units, 64);
  return std::u16string(units, static_cast<size_t>(count));
}

// usedDefault stays null unless a test asks for it, because the UTF-8 conversion fails when it is
// given.
std::string narrow(UINT codePage, const std::u16string& units, BOOL* usedDefault = nullptr,
                   const char* defaultChar = nullptr) {
  char bytes[64];
  const int count = WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), bytes, 64,
                                        defaultChar, usedDefault);
  return std::string(bytes, static_cast<size_t>(count));
}

TEST(Windows1252, EveryByteRoundTrips) {
  std::string all;
  // The counter is an int because an unsigned char could not reach 256. Byte 0 is left out, which
  // gives 255 bytes.
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  for (const UINT codePage : {CP_ACP, CP_THREAD_ACP}) {
    char16_t units[256];
    ASSERT_EQ(255, MultiByteToWideChar(codePage, 0, all.data(), 255, units, 256));
    // Starts as TRUE so that the check below proves the call cleared it.
    BOOL usedDefault = TRUE;
    char bytes[256];
    ASSERT_EQ(255, WideCharToMultiByte(codePage, 0, units, 255, bytes, 256, nullptr, &usedDefault));
    EXPECT_EQ(all, std::string(bytes, 255));
    EXPECT_FALSE(usedDefault);
  }
}

TEST(Windows1252, MapsTheTypographicRowAndTheUnassignedBytes) {
  // The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the control character of the same number, so
  // they survive both directions.
  const struct {
    unsigned char byte;
    char16_t unit;
  } cases[] = {{0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x93, 0x201C}, {0x99, 0x2122},
               {0x9F, 0x0178}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
               {0x9D, 0x009D}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0x41, u'A'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(std::u16string(1, c.unit), widen(CP_ACP, std::string(1, static_cast<char>(c.byte))));
    EXPECT_EQ(std::string(1, static_cast<char>(c.byte)), narrow(CP_ACP, std::u16string(1, c.unit)));
  }
}

TEST(Windows1252, ReplacesWhatItLacksWithTheDefaultCharacter) {
  BOOL usedDefault = FALSE;
  EXPECT_EQ("a?b?", narrow(CP_ACP, u"a\u4E00b\U0001F600", &usedDefault)) << "a surrogate pair is one character";
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ("*", narrow(CP_ACP, u"\u0100", nullptr, "*"));
}

TEST(Windows1252, ExactFormRefusesWhatItLacks) {
  EXPECT_EQ(u"\u20AC\u0081\u00E9", kvkernel::utf16FromAnsi("\x80\x81\xE9"));
  std::string bytes;
  ASSERT_TRUE(kvkernel::ansiFromUtf16(u"\u20AC\u0081\u00E9", &bytes));
  EXPECT_EQ("\x80\x81\xE9", bytes);
  for (const std::u16string& text : {std::u16string(u"a\u0100"), std::u16string(u"\U0001F600")}) {
    SCOPED_TRACE(text.size());
    EXPECT_FALSE(kvkernel::ansiFromUtf16(text, &bytes)) << "no default character for a name";
  }
}

TEST(Utf8, RoundTripsEveryPlane) {
  const std::u16string text = u"A\u00E9\u20AC\U0001F600";
  const std::string bytes = narrow(CP_UTF8, text);
  EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", bytes);
  EXPECT_EQ(text, widen(CP_UTF8, bytes));
}

TEST(Utf8, ReplacesOrRejectsInvalidSequences) {
  // The literal is split before b because \xAFb would be read as one hex escape.
  EXPECT_EQ(u"a\uFFFD\uFFFDb", widen(CP_UTF8,
                                     "a\xC0\xAF"
                                     "b"))
      << "an overlong form, byte by byte";
  EXPECT_EQ(u"\uFFFD\uFFFD\uFFFD", widen(CP_UTF8, "\xED\xA0\x80")) << "an encoded surrogate";
  // The valid a is not returned either: with this flag one bad byte fails the whole call.
  EXPECT_EQ(u"", widen(CP_UTF8, "a\xFF", MB_ERR_INVALID_CHARS));
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());

  EXPECT_EQ("\xEF\xBF\xBD", narrow(CP_UTF8, std::u16string(1, char16_t(0xD800))));
  char bytes[8];
  const char16_t lone[] = {0xDC00};
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, bytes, 8, nullptr, nullptr));
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, GetLastError());
}

TEST(CodePages, MeasureFailAndCountTheTerminator) {
  // A null buffer of size 0 asks for the length only: three letters and the terminator make 4.
  EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0)) << "-1 counts the terminator";
  char16_t small[2];
  EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", 3, small, 2));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(437, 0, "abc", 3, small, 2));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0x100, "abc", 3, small, 2));
  EXPECT_EQ(ERROR_INVALID_FLAGS, GetLastError());
  BOOL used;
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << "no default character in UTF-8";
}

}  // namespace
