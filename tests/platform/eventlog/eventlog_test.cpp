// Tests of the event log stand-in: sources and the log they report into, records laid out and
// read back in both directions, and message texts from message files.
#include "platform/eventlog/eventlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/eventlog/messagefile.h"
#include "platform/kernel/base/lasterror.h"
#include "tests/support/eventlog_fixture.h"

namespace {

// One record taken apart: a copy of the fixed head plus its variable parts. The copies are owned,
// so they stay valid when the next read overwrites the buffer they came from.
struct ReadRecord {
  EVENTLOGRECORD head;
  std::u16string source;
  std::vector<std::u16string> strings;
  std::vector<uint8_t> data;
};

// The offset counts bytes from the record's start, not characters. The text runs up to its
// terminating zero, so the record must hold one at or after that offset.
std::u16string textAt(const uint8_t* record, size_t offset) {
  return std::u16string(reinterpret_cast<const char16_t*>(record + offset));
}

// Every record of `log` in the direction of `flags`, read through a buffer of `bufferSize`.
std::vector<ReadRecord> readAll(const char16_t* log, DWORD flags, DWORD bufferSize = 65536) {
  std::vector<ReadRecord> records;
  const HANDLE handle = OpenEventLogW(nullptr, log);
  EXPECT_NE(0u, handle);
  std::vector<uint8_t> buffer(bufferSize);
  DWORD read = 0, needed = 0;
  // A sequential read goes on where the last one stopped, so the same call repeats until it fails.
  // A buffer too small for the next record would end the loop as well; the check after the loop
  // tells that apart from the end of the log.
  while (ReadEventLogW(handle, flags, 0, buffer.data(), bufferSize, &read, &needed)) {
    // One call may fill the buffer with several records back to back. `read` is the number of
    // bytes filled, and each record's own Length leads to the next.
    for (DWORD pos = 0; pos < read;) {
      ReadRecord record;
      std::memcpy(&record.head, buffer.data() + pos, sizeof record.head);
      const uint8_t* raw = buffer.data() + pos;
      // The source name follows the fixed head directly, so no offset field is needed to find it.
      record.source = textAt(raw, sizeof(EVENTLOGRECORD));
      size_t offset = record.head.StringOffset;
      for (WORD i = 0; i < record.head.NumStrings; ++i) {
        record.strings.push_back(textAt(raw, offset));
        // Strings lie one after another with their terminators, two bytes a character: "one" takes
        // (3 + 1) * 2 = 8 bytes, an empty string 2.
        offset += (record.strings.back().size() + 1) * 2;
      }
      record.data.assign(raw + record.head.DataOffset, raw + record.head.DataOffset + record.head.DataLength);
      DWORD trailing = 0;
      // The last four bytes repeat the record's length, which lets a reader going backwards find
      // where the record starts.
      std::memcpy(&trailing, raw + record.head.Length - 4, 4);
      EXPECT_EQ(record.head.Length, trailing);
      EXPECT_EQ(0u, record.head.Length % 4);
      pos += record.head.Length;
      records.push_back(record);
    }
  }
  // This must come before CloseEventLog, which may change the last error.
  EXPECT_EQ(ERROR_HANDLE_EOF, GetLastError());
  EXPECT_TRUE(CloseEventLog(handle));
  return records;
}

// Writes one record of category 3 through a source handle opened and closed here. Empty data goes
// in as a null pointer with size 0. A failed ASSERT leaves only this helper, and the calling test
// goes on.
void report(const char16_t* source, WORD type, DWORD id, std::vector<LPCWSTR> strings, std::string data = "") {
  const HANDLE handle = RegisterEventSourceW(nullptr, source);
  ASSERT_NE(0u, handle);
  ASSERT_TRUE(ReportEventW(handle, type, 3, id, nullptr, static_cast<WORD>(strings.size()),
                           static_cast<DWORD>(data.size()), strings.data(), data.empty() ? nullptr : data.data()));
  ASSERT_TRUE(DeregisterEventSource(handle));
}

TEST_F(EventLogTest, RecordsComeBackInBothDirections) {
  registerSource(u"System", u"Monitor", nullptr);
  // The null string must keep its place and come back as an empty one, so that "three" is still
  // the third insertion.
  report(u"Monitor", EVENTLOG_WARNING_TYPE, 7, {u"one", nullptr, u"three"}, "xyz");
  report(u"Monitor", EVENTLOG_INFORMATION_TYPE, 8, {});
  // No log was registered for this source, so its record is expected in Application and must not
  // turn up among the two of System.
  report(u"Unregistered", EVENTLOG_ERROR_TYPE, 9, {u"app"});

  const std::vector<ReadRecord> forwards = readAll(u"System", EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ);
  ASSERT_EQ(2u, forwards.size());
  EXPECT_EQ(7u, forwards[0].head.EventID);
  EXPECT_EQ(EVENTLOG_WARNING_TYPE, forwards[0].head.EventType);
  EXPECT_EQ(3, forwards[0].head.EventCategory);
  EXPECT_EQ(0x654C664Cu, forwards[0].head.Reserved);
  EXPECT_EQ(1u, forwards[0].head.RecordNumber);
  EXPECT_EQ(u"Monitor", forwards[0].source);
  EXPECT_EQ((std::vector<std::u16string>{u"one", u"", u"three"}), forwards[0].strings);
  EXPECT_EQ((std::vector<uint8_t>{'x', 'y', 'z'}), forwards[0].data);
  // Records are numbered within their log, from 1 in the order they were reported.
  EXPECT_EQ(2u, forwards[1].head.RecordNumber);

  // Read one record at a time: the buffer holds exactly the largest record.
  const std::vector<ReadRecord> backwards =
      readAll(u"System", EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, forwards[0].head.Length);
  ASSERT_EQ(2u, backwards.size());
  EXPECT_EQ(8u, backwards[0].head.EventID);
  EXPECT_EQ(7u, backwards[1].head.EventID);

  const std::vector<ReadRecord> application =
      readAll(u"Application", EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ);
  ASSERT_EQ(1u, application.size());
  EXPECT_EQ(u"Unregistered", application[0].source);
}

TEST_F(EventLogTest, ReadingRefusesWhatItCannotDo) {
  report(u"Src", EVENTLOG_SUCCESS, 1, {u"a fairly long insertion string"});
  const HANDLE log = OpenEventLogW(nullptr, u"Application");
  uint8_t small[16];
  // `read` starts at 1 so that the zero checked below must have been written by the failing call.
  DWORD read = 1, needed = 0;
  EXPECT_FALSE(
      ReadEventLogW(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, small, sizeof small, &read, &needed));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // The refused call still reports how many bytes the next record needs, so a caller can grow its
  // buffer and try again.
  EXPECT_GT(needed, sizeof small);
  EXPECT_EQ(0u, read);
  // The buffer is still too small, yet the error is now about the parameter: a seek read is turned
  // down before the size counts.
  EXPECT_FALSE(ReadEventLogW(log, EVENTLOG_SEEK_READ | EVENTLOG_FORWARDS_READ, 1, small, sizeof small, &read, &needed));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  // A read handle is no source and the other way round.
  EXPECT_FALSE(ReportEventW(log, EVENTLOG_SUCCESS, 0, 1, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  // The wrong close function fails and leaves the handle open, so the CloseEventLog after it
  // succeeds once and only its repetition fails.
  EXPECT_FALSE(DeregisterEventSource(log));
  EXPECT_TRUE(CloseEventLog(log));
  EXPECT_FALSE(CloseEventLog(log));

  EXPECT_EQ(0u, RegisterEventSourceW(u"\\\\elsewhere", u"Src"));
  EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, GetLastError());
  EXPECT_EQ(0u, RegisterEventSourceW(nullptr, u""));
  EXPECT_EQ(0u, OpenEventLogW(nullptr, nullptr));
  // A log nobody wrote to can be opened and is at its end at once; readAll itself checks both.
  EXPECT_TRUE(readAll(u"Empty", EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ).empty());
}

TEST_F(EventLogTest, LogNamesStayInsideTheStore) {
  // This gives Application a record to return. Were the name below resolved to that log, the read
  // would succeed instead of reporting the end of the log.
  report(u"Src", EVENTLOG_SUCCESS, 1, {});
  const HANDLE log = OpenEventLogW(nullptr, u"../../Application");
  uint8_t buffer[1024];
  DWORD read = 0, needed = 0;
  EXPECT_FALSE(
      ReadEventLogW(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buffer, sizeof buffer, &read, &needed));
  EXPECT_EQ(ERROR_HANDLE_EOF, GetLastError());
  CloseEventLog(log);
  // A log name used as a path could leave a log file outside the store, so none may lie directly
  // in the test's directory.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_NE(".evt", entry.path().extension()) << entry.path();
}

TEST_F(EventLogTest, MessageFilesFormatTheirTexts) {
  const std::filesystem::path path = dir / "messages.txt";
  // Two messages, one with a hexadecimal id (0x10 is 16) and CRLF line ends, one with a decimal id
  // and bare LF. A line holding a single dot ends each.
  writeFile(path,
            "MessageId=0x10\r\nCamera %1 lost%tsignal (%2!s!), 100%% sure.\r\n.\r\n"
            "MessageId=17\nfirst line\nsecond %3 %1%0\n.\n");
  // Widening byte by byte below is right only while the path is plain ASCII.
  const std::string narrowPath = path.string();
  const HMODULE module =
      LoadLibraryExW(std::u16string(narrowPath.begin(), narrowPath.end()).c_str(), 0, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(0u, module);
  // The remaining slots are null, so %3 in the second message has no argument. The array is passed
  // through the va_list parameter, which FORMAT_MESSAGE_ARGUMENT_ARRAY makes the call read as an
  // array.
  LPCWSTR arguments[16] = {u"4", u"cable"};
  va_list* const argumentList = reinterpret_cast<va_list*>(const_cast<LPWSTR*>(arguments));
  char16_t text[256];
  const auto source = reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(module));
  const DWORD flags = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY;
  ASSERT_NE(0u, FormatMessageW(flags, source, 16, 0, text, 256, argumentList));
  // %1 becomes 4, %t a tab, %2!s! becomes cable and %% a single percent sign.
  EXPECT_EQ(std::u16string(u"Camera 4 lost\tsignal (cable), 100% sure.\r\n"), text);
  ASSERT_NE(0u, FormatMessageW(flags, source, 17, 0, text, 256, argumentList));
  // The bare LF comes out as CRLF, %3 stays as written for want of an argument, and %0 ends the
  // text without a final line break.
  EXPECT_EQ(std::u16string(u"first line\r\nsecond %3 4"), text);
  EXPECT_EQ(0u, FormatMessageW(flags, source, 18, 0, text, 256, argumentList));
  EXPECT_EQ(ERROR_MR_MID_NOT_FOUND, GetLastError());
  // Ten characters cannot hold this message, so the call fails instead of cutting it short.
  EXPECT_EQ(0u, FormatMessageW(flags, source, 16, 0, text, 10, argumentList));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // The module can be freed once; after that its handle no longer serves as a message source.
  EXPECT_TRUE(kvFreeDataFile(module));
  EXPECT_FALSE(kvFreeDataFile(module));
  EXPECT_EQ(0u, FormatMessageW(flags, source, 16, 0, text, 256, argumentList));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_EQ(0u, LoadLibraryExW(u"/nonexistent/messages.txt", 0, LOAD_LIBRARY_AS_DATAFILE));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, GetLastError());
  // The file still exists, but without the data file flag it is not loaded.
  EXPECT_EQ(0u, LoadLibraryExW(std::u16string(narrowPath.begin(), narrowPath.end()).c_str(), 0, 0));
}

}  // namespace
