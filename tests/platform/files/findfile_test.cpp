/*
 * Checks directory listing through two routes, the FindFirstFileW search and the native
 * NtQueryDirectoryFile query, and that both give the same names. Two helpers turn a listing into a
 * set of UTF-8 names, so tests can compare a whole listing with one expected value; a failed
 * search becomes a set holding an error text. The last test works on raw records, where the scan
 * position kept with the handle decides what the next call returns.
 */
#include "platform/files/findfile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/files/name_text.h"
#include "platform/files/ntdirectory.h"
#include "platform/kernel/handles.h"
#include "tests/platform/files/FilesTest.h"

namespace {

using Names = std::multiset<std::string>;

// Names is a multiset: the order of a listing does not matter, but an entry listed twice fails the
// comparison.
class FindFileTest : public FilesTest {
 protected:
  static std::string utf8(const char16_t* name) {
    std::string text;
    kvfiles::utf8FromUtf16(name, &text);
    return text;
  }

  // What FindFirstFileW/FindNextFileW list for `pattern`, or the FindFirstFileW error as a name.
  static Names find(const std::u16string& pattern) {
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
    Names names;
    do names.insert(utf8(data.cFileName));
    while (FindNextFileW(search, &data));
    // The last error shows that the listing ended rather than failed, and is read before FindClose
    // can change it.
    EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
    EXPECT_TRUE(FindClose(search));
    return names;
  }

  // What the native query lists through a handle to `directory`, as the names-only enumeration
  // asks for it: one entry per call into a 4094-byte buffer, the scan restarted on the first.
  static Names queryNames(const std::filesystem::path& directory, const char16_t* pattern) {
    OwnedHandle h(open(directory / "", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS));
    EXPECT_NE(INVALID_HANDLE_VALUE, static_cast<HANDLE>(h));
    const auto bytes = static_cast<USHORT>(std::char_traits<char16_t>::length(pattern) * 2);
    UNICODE_STRING text{bytes, bytes, const_cast<WCHAR*>(pattern)};
    Names names;
    for (int call = 0; call < 1000; ++call) {
      BYTE buffer[4094];
      IO_STATUS_BLOCK status{};
      // Restarting on the first call only is what lets the scan advance; a restart on later calls
      // would return the same entry until the limit of 1000.
      const NTSTATUS result = NtQueryDirectoryFile(h, 0, nullptr, nullptr, &status, buffer, sizeof buffer,
                                                   FileNamesInformation, TRUE, &text, call == 0);
      EXPECT_EQ(result, status.Status);
      if (result == STATUS_NO_MORE_FILES) return names;
      EXPECT_EQ(STATUS_SUCCESS, result);
      ULONG length = 0;
      // In a record the name length in bytes is at offset 8 and the name at 12, without a
      // terminator. The buffer has no alignment guarantee, hence memcpy.
      std::memcpy(&length, buffer + 8, 4);
      EXPECT_EQ(12 + length, status.Information);
      std::u16string name(length / 2, u'\0');
      std::memcpy(name.data(), buffer + 12, length);
      names.insert(utf8(name.c_str()));
    }
    ADD_FAILURE() << "no end of the listing";
    return names;
  }

  // A directory with log files, a subdirectory and a name that is not UTF-8.
  std::filesystem::path logDirectory() {
    const auto logs = dir() / "logs";
    std::filesystem::create_directory(logs);
    // The ten bytes written to each file are the size checked later. The name starting with byte
    // FF is not valid UTF-8 and is absent from the expected listings.
    for (const char* name : {"KV_Log_1.txt", "kv_log_2.TXT", "other.txt", "KVLog.txt", "caf\xC3\xA9.txt", "\xFF.bin"})
      writeFile(logs / name, "0123456789");
    std::filesystem::create_directory(logs / "KV_Log_dir");
    return logs;
  }
};

TEST_F(FindFileTest, AnEmptyDirectoryStillListsDotAndDotDot) {
  std::filesystem::create_directory(dir() / "empty");
  EXPECT_EQ((Names{".", ".."}), find(wide(dir() / "empty" / "*")));
  EXPECT_EQ((Names{".", ".."}), queryNames(dir() / "empty", u"*"));
}

TEST_F(FindFileTest, PatternsMatchInEitherCase) {
  const auto logs = logDirectory();
  const std::string cafe = "caf\xC3\xA9.txt";
  // k?_LOG_?.t*t matches KV_Log_1.txt with V, 1 and x in the wildcard places. A capital É matching
  // é shows that case folding goes beyond ASCII, and the dot entries appear for * but not for
  // *.txt.
  const struct {
    const char16_t* pattern;
    Names expected;
  } cases[] = {
      {u"*", {".", "..", "KV_Log_1.txt", "kv_log_2.TXT", "other.txt", "KVLog.txt", cafe, "KV_Log_dir"}},
      {u"KV_Log_*", {"KV_Log_1.txt", "kv_log_2.TXT", "KV_Log_dir"}},
      {u"*.txt", {"KV_Log_1.txt", "kv_log_2.TXT", "other.txt", "KVLog.txt", cafe}},
      {u"k?_LOG_?.t*t", {"KV_Log_1.txt", "kv_log_2.TXT"}},
      {u"OTHER.TXT", {"other.txt"}},
      {u"CAF\u00C9.TXT", {cafe}},
      {u"nothing*", {"error " + std::to_string(ERROR_FILE_NOT_FOUND)}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(utf8(row.pattern));
    EXPECT_EQ(row.expected, find(wide(logs) + u"\\" + row.pattern));
  }
}

TEST_F(FindFileTest, NamesOnlyAndDetailedListingsAgree) {
  const auto logs = logDirectory();
  // find turns an empty result into an error name, so a pattern here has to match something for
  // the two listings to be comparable.
  for (const char16_t* pattern : {u"*", u"KV_Log_*", u"*.TXT"}) {
    SCOPED_TRACE(utf8(pattern));
    EXPECT_EQ(find(wide(logs) + u"\\" + pattern), queryNames(logs, pattern));
  }
}

TEST_F(FindFileTest, GivesEachEntrysDetails) {
  const auto logs = logDirectory();
  WIN32_FIND_DATAW data{};
  OwnedHandle search(FindFirstFileW((wide(logs) + u"\\other.txt").c_str(), &data));
  ASSERT_NE(INVALID_HANDLE_VALUE, static_cast<HANDLE>(search));
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, data.dwFileAttributes);
  EXPECT_EQ(10u, data.nFileSizeLow);
  EXPECT_EQ(0u, data.nFileSizeHigh);
  EXPECT_NE(0u, data.ftLastWriteTime.dwHighDateTime);
  EXPECT_EQ(u'\0', data.cAlternateFileName[0]);
  OwnedHandle directory(FindFirstFileW((wide(logs) + u"\\KV_Log_dir").c_str(), &data));
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, data.dwFileAttributes);
}

TEST_F(FindFileTest, LooksUpADriveRoot) {
  std::filesystem::create_directories(driveC());
  std::filesystem::create_directory(driveC() / "temp");
  EXPECT_EQ((Names{".", "..", "temp"}), find(u"C:\\*"));
  EXPECT_EQ((Names{"temp"}), find(u"C:\\temp"));
  // A path ending in a separator leaves no name to look up, so even the existing root gives
  // ERROR_FILE_NOT_FOUND; a missing parent and an unknown drive have codes of their own.
  EXPECT_EQ((Names{"error " + std::to_string(ERROR_FILE_NOT_FOUND)}), find(u"C:\\"));
  EXPECT_EQ((Names{"error " + std::to_string(ERROR_PATH_NOT_FOUND)}), find(u"C:\\missing\\*"));
  EXPECT_EQ((Names{"error " + std::to_string(ERROR_INVALID_DRIVE)}), find(u"Q:\\*"));
}

TEST_F(FindFileTest, NativeQueryRecordsAndStatuses) {
  const auto logs = logDirectory();
  OwnedHandle h(open(logs, FILE_LIST_DIRECTORY, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  OwnedHandle file(open(logs / "other.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  IO_STATUS_BLOCK status{};
  alignas(8) BYTE buffer[64];
  const auto query = [&](HANDLE target, ULONG length, FILE_INFORMATION_CLASS type, bool restart) {
    // The fill makes bytes that the call did not write differ from the zeros expected in a record.
    std::memset(buffer, 0xAA, sizeof buffer);
    return NtQueryDirectoryFile(target, 0, nullptr, nullptr, &status, buffer, length, type, TRUE, nullptr, restart);
  };
  ASSERT_EQ(STATUS_SUCCESS, query(h, sizeof buffer, FileNamesInformation, false));
  // Two zero DWORDs, then the length 2 in little-endian order, then one UTF-16 dot: 12 + 2 = 14
  // bytes.
  const BYTE dot[] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, '.', 0};
  EXPECT_EQ(14u, status.Information);
  EXPECT_EQ(0, std::memcmp(dot, buffer, sizeof dot));
  EXPECT_EQ(STATUS_SUCCESS, query(h, sizeof buffer, FileNamesInformation, false));
  EXPECT_EQ(16u, status.Information) << "..";
  EXPECT_EQ(STATUS_SUCCESS, query(h, sizeof buffer, FileNamesInformation, true));
  EXPECT_EQ(14u, status.Information) << "the restart begins at . again";
  // A name longer than the buffer: as much as fits, its whole length, and the entry is spent.
  std::set<ULONG> lengths;
  // The 12-byte header leaves room for 4 name bytes in 16. The name .. fits exactly; KV_Log_1.txt
  // has 24 bytes and is cut, yet the scan moves on to the next entry. The limit of 20 ends the
  // loop if the listing does not.
  for (int call = 0; call < 20 && query(h, 16, FileNamesInformation, false) != STATUS_NO_MORE_FILES; ++call) {
    ULONG length = 0;
    std::memcpy(&length, buffer + 8, 4);
    EXPECT_EQ(length > 4 ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS, status.Status);
    EXPECT_EQ(std::min<ULONG>(16, 12 + length), status.Information);
    lengths.insert(length);
  }
  EXPECT_EQ(STATUS_NO_MORE_FILES, status.Status);
  EXPECT_TRUE(lengths.count(2 * 12)) << "KV_Log_1.txt";
  EXPECT_EQ(STATUS_INFO_LENGTH_MISMATCH, query(h, 15, FileNamesInformation, true));
  EXPECT_EQ(STATUS_INVALID_INFO_CLASS, query(h, sizeof buffer, 1, true));
  EXPECT_EQ(STATUS_INVALID_PARAMETER, query(file, sizeof buffer, FileNamesInformation, true));
  // The wrapper gives the handle up before it is closed here, so it does not close the stale value
  // again.
  const HANDLE closed = file.release();
  CloseHandle(closed);
  EXPECT_EQ(STATUS_INVALID_HANDLE, query(closed, sizeof buffer, FileNamesInformation, true));
}

}  // namespace
