// Tests of the error family: THROW lines, descriptions, the socket texts and the OS version rule.
#include "kvapi/kvutils/base/JError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "platform/win32.h"
#include "tests/support/LogCapture.h"

namespace {

// Start of the descriptions that the system-call errors give. A test appends the function name, a
// closing quote with " : ", and the text of the code, so the quote opened here is closed by the
// caller.
const char kPrefix[] = "system call error at function '";

// Fills the buffer with '#' before the call, so characters that describe leaves unwritten would
// show up in the comparison. Returning through c_str() cuts the result at the first NUL; without
// that the string would keep its full length of size characters.
std::string describe(const JError& error, int size = 1024) {
  std::string text(size, '#');
  error.describe(text.data(), size);
  return text.c_str();
}

// Asks the system itself for the text, so the expected value follows the platform's wording.
// IGNORE_INSERTS is needed because no arguments are passed for placeholders in the text. The line
// end stays in the result, and a code without a text gives an empty string.
std::string systemText(uint32_t code) {
  char text[1025];
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, LANG_ENGLISH_US, text,
                     sizeof text, nullptr) == 0)
    return "";
  return text;
}

// Each row builds its error through a function, because the constructor is what logs: the capture
// has to be in place before the error exists. The rows cover both argument orders of JTextError,
// with the text first and with file and line before a format.
TEST(JError, LoggingConstructorsWriteOneThrowLineWithTheThrowSite) {
  const std::string longText(300, 't');
  const struct {
    const char* name;
    std::function<JError*()> make;
    // An empty message means that the expected text is taken from the error's own describe. The
    // "percent" row passes its text without arguments, so its % sequences must come out unchanged
    // instead of being read as a format.
    std::string message;
    int line;
  } cases[] = {
      {"sys", [] { return new JSysError(2, "CreateFile", "a.cpp", 12); }, "", 12},
      {"text", [] { return new JTextError("bad thing", "b.cpp", 7); }, "bad thing", 7},
      {"format", [] { return new JTextError("c.cpp", 8, "n=%d s=%s", 5, "x"); }, "n=5 s=x", 8},
      {"percent", [] { return new JTextError("100%d done %s%n", "d.cpp", 9); }, "100%d done %s%n", 9},
      {"long", [&] { return new JTextError(longText.c_str(), "e.cpp", 10); }, std::string(255, 't'), 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fields are parted by '|' so that one comparison checks context, file, line and message
    // together.
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%f|%l|%m");
    std::unique_ptr<JError> error(c.make());
    const auto lines = capture->lines();
    ASSERT_EQ(1u, lines.size());
    // A size of 256 leaves 255 characters and the NUL, the same cut the logged message gets: the
    // "long" row passes 300 characters and expects 255.
    const std::string message = c.message.empty() ? describe(*error, 256) : c.message;
    EXPECT_EQ("Exception THROW|" + std::string(error->file) + "|" + std::to_string(c.line) + "|" + message + "\r\n",
              lines[0].line);
    // Level 10 is the one named EXCEPTION in the level table.
    EXPECT_EQ(10, lines[0].level);
    EXPECT_EQ(error->file, lines[0].file);
    EXPECT_EQ(c.line, lines[0].sourceLine);
  }
}

TEST(JError, QuietFormsLogNothing) {
  ScopedLogCapture capture;
  JTextError quiet("quiet");
  JTimeoutError timeout("f.cpp", 3);
  EXPECT_TRUE(capture->lines().empty());
  EXPECT_STREQ("", quiet.file);
  EXPECT_EQ(0u, quiet.line);
  EXPECT_EQ("quiet", describe(quiet));
  EXPECT_EQ("Time out!", describe(timeout));
  EXPECT_STREQ("f.cpp", timeout.file);
  EXPECT_EQ(3u, timeout.line);
}

TEST(JError, FileIsCutTo255Characters) {
  const std::string longFile(300, 'f');
  JTimeoutError error(longFile.c_str(), 1);
  EXPECT_EQ(std::string(255, 'f'), error.file);
}

// The mark or-ed into a code selects where its text comes from: the system, the socket table, or
// the wave-in or wave-out texts. A code that none of them knows falls back to "unknown error".
TEST(JSysError, DescribesBySourceOfTheCode) {
  ScopedLogCapture capture;
  char waveIn[256], waveOut[256];
  // The wave texts are read from the same system calls for comparison. The checks for non-empty
  // text below keep a row from passing with nothing after the prefix.
  waveInGetErrorTextA(MMSYSERR_NOMEM, waveIn, sizeof waveIn);
  waveOutGetErrorTextA(WAVERR_BADFORMAT, waveOut, sizeof waveOut);
  ASSERT_STRNE("", waveIn);
  ASSERT_STRNE("", waveOut);
  std::string fileNotFound = systemText(ERROR_FILE_NOT_FOUND);
  ASSERT_NE(std::string::npos, fileNotFound.find("\r\n")) << "the system's texts end in CR LF";
  // The description carries the system's text without its line end, so the expected text is cut
  // there too. The assertion before this guarantees that find has a hit; erase would throw on
  // npos.
  fileNotFound.erase(fileNotFound.find("\r\n"));
  const struct {
    uint32_t code;
    std::string raw;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, fileNotFound},
      {kSocketErrorMark | WSAECONNREFUSED,
       "No connection could be made because the target machine actively refused it"},
      {kWaveInErrorMark | MMSYSERR_NOMEM, waveIn},
      {kWaveOutErrorMark | WAVERR_BADFORMAT, waveOut},
      {0x3FFFFFF0u, "unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const JSysError error(c.code, "Func", "f.cpp", 1);
    EXPECT_EQ(std::string(kPrefix) + "Func' : " + c.raw, describe(error));
  }
}

// The size counts the terminating NUL: 16 leaves 15 characters, "system call err", and 4 leaves
// "abc" of "abcdef". With size 0 not even the NUL may be written, so the buffer must keep "xyz".
TEST(JError, DescribeCutsToTheBuffer) {
  ScopedLogCapture capture;
  const JSysError error(ERROR_FILE_NOT_FOUND, "CreateFile", "f.cpp", 1);
  EXPECT_EQ(std::string(kPrefix, 15), describe(error, 16));
  const JTextError text("abcdef");
  EXPECT_EQ("abc", describe(text, 4));
  char untouched[4] = "xyz";
  text.describe(untouched, 0);
  EXPECT_STREQ("xyz", untouched);
}

// Two texts exist for one NT status: describe uses the NT message table, while the THROW line
// holds what a JSysError with the same code would say. The test checks both paths.
TEST(JNtDllError, DescribesFromTheNtMessageTableAndThrowsWithTheSystemText) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m");
  const JNtDllError known(0xC0000004u, "NtQuerySystemInformation", "n.cpp", 4);
  const JNtDllError unknown(0xC0FFFFF0u, "NtQueryDirectoryFile", "n.cpp", 5);
  const std::string knownText = describe(known);
  // rfind with position 0 tests for a prefix. The table's own wording is not compared, only that
  // some text other than the fallback follows and that it has no line breaks.
  EXPECT_EQ(0u, knownText.rfind(std::string(kPrefix) + "NtQuerySystemInformation' : ", 0)) << knownText;
  EXPECT_EQ(std::string::npos, knownText.find_first_of("\r\n"));
  EXPECT_EQ(std::string::npos, knownText.find("unknown error"));
  EXPECT_EQ(std::string(kPrefix) + "NtQueryDirectoryFile' : unknown error", describe(unknown));

  // Taken before asSystemError is built, since that constructor logs a THROW line too and the
  // count would then be 3. The two lines belong to known and unknown, in that order.
  const auto lines = capture->lines();
  ASSERT_EQ(2u, lines.size());
  JSysError asSystemError(0xC0000004u, "NtQuerySystemInformation", "n.cpp", 4);
  // The size of 256 matches the cut of the logged message; the default size of describe could give
  // a longer text than the line holds.
  EXPECT_EQ(describe(asSystemError, 256) + "\r\n", lines[0].line);
}

TEST(JError, ReportAndCatchLogTheDescription) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%f|%l|%m");
  // Allocated with new because logCatch takes ownership and deletes it. The text-only constructor
  // logs nothing, so the two lines counted below come from report and logCatch alone.
  JTextError* error = new JTextError("oops");
  error->report();
  logCatch(error, "catch.cpp", 77);  // deletes the error
  const auto lines = capture->lines();
  ASSERT_EQ(2u, lines.size());
  // report prints the error's own site, here empty and 0, whereas the CATCH line shows the file
  // and line handed to logCatch.
  EXPECT_EQ("Exception REPORT||0|oops\r\n", lines[0].line);
  EXPECT_EQ("Exception CATCH|catch.cpp|77|oops\r\n", lines[1].line);
  EXPECT_EQ(10, lines[1].level);
}

// The socket mark is required for a lookup: the bare number, or the same number under the wave-out
// mark, gives the unknown text. The mark alone stands for number 0, which is success.
TEST(Winsock, ErrorTexts) {
  const char* refused = "No connection could be made because the target machine actively refused it";
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {kSocketErrorMark | WSAECONNREFUSED, refused},
      {kSocketErrorMark, "The operation completed successfully"},
      {kSocketErrorMark | WSAETIMEDOUT,
       "A connection attempt failed because the connected party did not properly respond after a period of time, "
       "or established connection failed because connected host has failed to respond"},
      {kSocketErrorMark | WSAECONNRESET, "An existing connection was forcibly closed by the remote host"},
      {kSocketErrorMark | WSAHOST_NOT_FOUND, "No such host is known"},
      {kSocketErrorMark | WSANOTINITIALISED, "Either the application has not called WSAStartup, or WSAStartup failed"},
      {kSocketErrorMark | WSAEMFILE, "Too many open sockets"},
      {kSocketErrorMark | WSAELOOP, "Cannot translate name"},
      {kSocketErrorMark | WSAENOTEMPTY, "Cannot remove a directory that is not empty"},
      {kSocketErrorMark | WSAEUSERS, "Ran out of quota"},
      {kSocketErrorMark | WSAEDQUOT, "Ran out of disk quota"},
      {kSocketErrorMark | WSAEREMOTE, "Item is not available locally"},
      {kSocketErrorMark | WSA_QOS_GENERIC_ERROR, "General QOS error"},
      {kSocketErrorMark | WSA_E_NO_MORE, "No more results can be returned by WSALookupServiceNext"},
      {kSocketErrorMark | WSA_E_CANCELLED,
       "A call to WSALookupServiceEnd was made while this call was still processing. The call has been canceled"},
      {WSAECONNREFUSED, "Unknown socket error"},
      {kWaveOutErrorMark | WSAECONNREFUSED, "Unknown socket error"},
      {kSocketErrorMark | 9999, "Unknown socket error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(c.text, getWinsockErrorText(c.code));
  }
  // Winsock has two numbers each for "no more results" and "cancelled"; both numbers of a pair
  // must give the same sentence.
  EXPECT_STREQ(getWinsockErrorText(kSocketErrorMark | WSAENOMORE),
               getWinsockErrorText(kSocketErrorMark | WSA_E_NO_MORE));
  EXPECT_STREQ(getWinsockErrorText(kSocketErrorMark | WSAECANCELLED),
               getWinsockErrorText(kSocketErrorMark | WSA_E_CANCELLED));
}

// Walks the whole number range and counts the entries that have a text, so adding or dropping a
// table row changes the count. Success is not counted, as number 0 lies below WSABASEERR.
TEST(Winsock, SeventyThreeNumbersHaveSentencesWithoutFinalPeriod) {
  int known = 0;
  for (int number = WSABASEERR; number <= WSA_QOS_GENERIC_ERROR; ++number) {
    const char* text = getWinsockErrorText(kSocketErrorMark | number);
    if (std::strcmp(text, "Unknown socket error") == 0) continue;
    ++known;
    EXPECT_NE('.', text[std::strlen(text) - 1]) << number;
  }
  EXPECT_EQ(73, known);  // with the success row, 74
  // The QOS numbers form an unbroken run, so a gap here is an error, while the range above may
  // have gaps.
  for (int number = WSA_QOS_RECEIVERS; number <= WSA_QOS_GENERIC_ERROR; ++number)
    EXPECT_STRNE("Unknown socket error", getWinsockErrorText(kSocketErrorMark | number)) << number;
}

// The rows fix the rule by platform number: for 2, major version 5 gives 5 and the other majors
// tried give 4; for 1, 4.0 gives 95 and anything later tried gives 98; 0 gives 32, and the unknown
// platform 3 gives -1.
TEST(OSVersion, ByPlatformAndVersion) {
  const struct {
    uint32_t platform, major, minor;
    int expected;
  } cases[] = {
      {2, 5, 1, 5},   {2, 5, 0, 5},  {2, 4, 0, 4},  {2, 6, 0, 4},  {1, 4, 10, 98},
      {1, 4, 90, 98}, {1, 5, 0, 98}, {1, 4, 0, 95}, {0, 3, 1, 32}, {3, 5, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
    EXPECT_EQ(c.expected, getOSVersion(c.platform, c.major, c.minor));
  }
  // Without arguments the function judges the running system, which has to count as 5 here.
  EXPECT_EQ(5, getOSVersion());
}

}  // namespace
