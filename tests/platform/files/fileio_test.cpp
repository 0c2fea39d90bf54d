/*
 * Reads, writes, seeks and resizes through open file handles, and checks what failing calls leave
 * of the pointer and the content. Most tests get their handle from the fixture, which writes a
 * file of a known size and opens it for reading and writing. A file-size limit, a fifo and a
 * second file system produce conditions an ordinary file would not. Rows of a table may share one
 * handle, so their order can matter, and the last error is read before any other call.
 */
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/fileapi.h"
#include "platform/files/test_hooks.h"
#include "platform/files/virtualmem.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/systime.h"
#include "tests/platform/files/FilesTest.h"

namespace {

class FileIoTest : public FilesTest {
 protected:
  // An open read-write handle to a new file of `size` bytes.
  HANDLE fileOf(DWORD size, DWORD flags = 0) {
    // The name is fixed: tests reopen or read the file as data.bin, and a second call in one test
    // would rewrite the same file. The caller owns the handle returned.
    const auto path = dir() / "data.bin";
    writeFile(path, std::string(size, 'x'));
    return open(path, kReadWrite, kShareAll, OPEN_EXISTING, flags);
  }
};

TEST_F(FileIoTest, SeeksFromEachOrigin) {
  OwnedHandle h(fileOf(100));
  // The rows run in order on one handle, each starting where the last one left the pointer: 100 -
  // 10 = 90, then 90 + 5 = 95. Going past the end to 200 is allowed, going before the start is
  // not, and 7 is no origin.
  const struct {
    LONG distance;
    DWORD method;
    DWORD expected;
    DWORD error;
  } cases[] = {
      {-10, FILE_END, 90, ERROR_SUCCESS},
      {5, FILE_CURRENT, 95, ERROR_SUCCESS},
      {5, FILE_BEGIN, 5, ERROR_SUCCESS},
      {200, FILE_BEGIN, 200, ERROR_SUCCESS},
      {-1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
      {5, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.distance << " from " << row.method);
    // A leftover value here shows that success sets ERROR_SUCCESS itself. Callers depend on that,
    // as the failure value can also be a valid low half of a position.
    SetLastError(12345);
    EXPECT_EQ(row.expected, SetFilePointer(h, row.distance, nullptr, row.method));
    EXPECT_EQ(row.error, GetLastError());
  }
}

TEST_F(FileIoTest, AllOnesIsAValidPosition) {
  OwnedHandle h(fileOf(0));
  LONG high = 0;
  SetLastError(12345);
  // With a high half given, the low half counts as unsigned, so -1 means position 4294967295 and
  // not one before the start. The result equals INVALID_SET_FILE_POINTER, and only the last error
  // tells them apart.
  EXPECT_EQ(0xFFFFFFFFu, SetFilePointer(h, -1, &high, FILE_BEGIN));
  EXPECT_EQ(ERROR_SUCCESS, GetLastError());
  EXPECT_EQ(0, high);
  high = 1;
  // High half 1 and low half 16 make 4294967296 + 16 = 4294967312, which the 64-bit query below
  // must return.
  EXPECT_EQ(16u, SetFilePointer(h, 16, &high, FILE_BEGIN));
  EXPECT_EQ(1, high);
  LARGE_INTEGER position{};
  // Moving by zero from the current position reads the pointer without changing it.
  EXPECT_TRUE(SetFilePointerEx(h, LARGE_INTEGER{}, &position, FILE_CURRENT));
  EXPECT_EQ((LONGLONG{1} << 32) + 16, position.QuadPart);
}

TEST_F(FileIoTest, SetEndOfFileCutsAndExtendsAtThePointer) {
  OwnedHandle h(fileOf(100));
  // From 100 bytes the file is cut to 40, extended to 250 and then emptied.
  for (const LONG length : {40, 250, 0}) {
    SCOPED_TRACE(length);
    SetFilePointer(h, length, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    // A nonzero start shows that the call really writes the high half.
    DWORD high = 7;
    EXPECT_EQ(static_cast<DWORD>(length), GetFileSize(h, &high));
    EXPECT_EQ(0u, high);
    // Changing the size leaves the pointer where it was, now at the new end.
    EXPECT_EQ(static_cast<DWORD>(length), SetFilePointer(h, 0, nullptr, FILE_CURRENT));
  }
  OwnedHandle reader(open(dir() / "data.bin", GENERIC_READ, kShareAll, OPEN_EXISTING));
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
}

TEST_F(FileIoTest, ReadsAndWritesAtThePointer) {
  OwnedHandle h(fileOf(0));
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &count, nullptr));
  EXPECT_EQ(11u, count);
  // From offset 6 of "hello world" five bytes are left, so a request for 16 succeeds with a count
  // of 5. The next read finds nothing and still succeeds.
  SetFilePointer(h, 6, nullptr, FILE_BEGIN);
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ("world", std::string(buffer, count));
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &count, nullptr)) << "end of file is no error";
  EXPECT_EQ(0u, count);
  // The buffer's address merely supplies a non-null OVERLAPPED pointer, which a handle opened
  // without FILE_FLAG_OVERLAPPED has to refuse.
  OVERLAPPED* const overlapped = reinterpret_cast<OVERLAPPED*>(buffer);
  EXPECT_FALSE(ReadFile(h, buffer, 1, &count, overlapped));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST_F(FileIoTest, DescribesTheFile) {
  // Taken before the file is created, as the earliest time its last write may show.
  FILETIME before{};
  GetSystemTimeAsFileTime(&before);
  OwnedHandle h(fileOf(100));
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, info.dwFileAttributes);
  EXPECT_EQ(0u, info.nFileSizeHigh);
  EXPECT_EQ(100u, info.nFileSizeLow);
  EXPECT_EQ(1u, info.nNumberOfLinks);
  const auto asNumber = [](FILETIME t) { return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime; };
  // FILETIME counts units of 100 nanoseconds, so ten million make one second.
  const uint64_t secondUnits = 10000000;
  // Whole seconds with one to spare, because a file system may stamp times more coarsely than the
  // clock and seem to run slightly behind it.
  EXPECT_LE(asNumber(before) / secondUnits, asNumber(info.ftLastWriteTime) / secondUnits + 1);
  EXPECT_GE(asNumber(info.ftLastWriteTime) + 5 * secondUnits, asNumber(before));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(100, size.QuadPart);
  EXPECT_TRUE(FlushFileBuffers(h));
  DWORD flags = 99;
  EXPECT_TRUE(GetHandleInformation(h, &flags));
  EXPECT_EQ(0u, flags);
}

TEST_F(FileIoTest, ClosedHandlesAreInvalid) {
  // A plain handle instead of an OwnedHandle: it is closed here, and its stale value is used on
  // purpose below.
  const HANDLE h = fileOf(10);
  ASSERT_TRUE(CloseHandle(h));
  char byte = 0;
  DWORD count = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  // The calls signal failure differently, some by 0 and some by an all-ones value, so each row
  // turns its result into a plain success or failure.
  const struct {
    const char* call;
    std::function<bool()> succeeds;
  } cases[] = {
      {"ReadFile", [&] { return ReadFile(h, &byte, 1, &count, nullptr) != 0; }},
      {"WriteFile", [&] { return WriteFile(h, &byte, 1, &count, nullptr) != 0; }},
      {"SetFilePointer", [&] { return SetFilePointer(h, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }},
      {"SetEndOfFile", [&] { return SetEndOfFile(h) != 0; }},
      {"GetFileSize", [&] { return GetFileSize(h, nullptr) != INVALID_FILE_SIZE; }},
      {"GetFileInformationByHandle", [&] { return GetFileInformationByHandle(h, &info) != 0; }},
      {"FlushFileBuffers", [&] { return FlushFileBuffers(h) != 0; }},
      {"GetHandleInformation", [&] { return GetHandleInformation(h, nullptr) != 0; }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.call);
    // Cleared so that the error found afterwards comes from this row's call and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_FALSE(row.succeeds());
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  }
}

TEST_F(FileIoTest, AFullDiskIsReportedAndKeepsWhatWasWritten) {
  OwnedHandle h(fileOf(0));
  const std::vector<char> data(100000, 'd');
  DWORD written = 0;
  // The outcome is kept outside the block, since the limit lasts only as long as the block does.
  BOOL result = TRUE;
  DWORD error = 0;
  {
    kvtest::ScopedFileSizeLimit limit(65536);
    if (!limit.active()) GTEST_SKIP() << "the file-size limit cannot be set here";
    result = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    error = GetLastError();
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(ERROR_DISK_FULL, error);
  // 65536 of the 100000 bytes would have fitted, yet the write counts none and the pointer stays
  // at 0: a write is taken whole or not at all.
  EXPECT_EQ(0u, written);
  EXPECT_EQ(0u, SetFilePointer(h, 0, nullptr, FILE_CURRENT)) << "a failed write takes nothing";
  // What fits is written whole, and a retry of the failed write starts where it did.
  {
    kvtest::ScopedFileSizeLimit limit(65536);
    // This fills the file exactly to the limit, so the 4096 bytes after it have no room and must
    // fail without moving the pointer from 65536.
    EXPECT_TRUE(WriteFile(h, data.data(), 65536, &written, nullptr));
    EXPECT_FALSE(WriteFile(h, data.data(), 4096, &written, nullptr));
    EXPECT_EQ(ERROR_DISK_FULL, GetLastError());
  }
  EXPECT_EQ(65536u, SetFilePointer(h, 0, nullptr, FILE_CURRENT));
  EXPECT_EQ(std::string(65536, 'd'), readFile(dir() / "data.bin"));
}

// Unbuffered transfers keep to whole sectors, also where the file system would take any
// transfer (tmpfs).
TEST_F(FileIoTest, UnbufferedTransfersMustBeWholeSectors) {
  std::vector<std::filesystem::path> places = {dir()};
  // /dev/shm is usually a tmpfs. Where there is no such directory, the test runs in its own
  // directory alone.
  if (auto shm = scratchDirectoryIn("/dev/shm"); !shm.empty()) places.push_back(shm);
  // VirtualAlloc returns page-aligned memory, so offsets 0 and 4096 are aligned and offset 1 is
  // not.
  char* const buffer = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, buffer);
  // Each refused row breaks one rule and keeps the other two: the buffer's address, the size or
  // the file position.
  const struct {
    const char* what;
    size_t offset;
    DWORD size;
    LONG position;
    bool accepted;
  } cases[] = {
      {"whole pages", 0, 4096, 0, true},          {"whole pages further on", 4096, 4096, 4096, true},
      {"unaligned address", 1, 512, 0, false},    {"partial sector", 0, 100, 0, false},
      {"unaligned position", 0, 512, 100, false},
  };
  for (const auto& place : places) {
    const auto path = place / "direct.bin";
    writeFile(path, std::string(8192, 'z'));
    OwnedHandle h(open(path, kReadWrite, 0, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH));
    ASSERT_NE(INVALID_HANDLE_VALUE, static_cast<HANDLE>(h));
    for (const auto& row : cases) {
      SCOPED_TRACE(testing::Message() << place << ": " << row.what);
      DWORD count = 0;
      SetFilePointer(h, row.position, nullptr, FILE_BEGIN);
      EXPECT_EQ(row.accepted, WriteFile(h, buffer + row.offset, row.size, &count, nullptr) != 0);
      if (!row.accepted) {
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
      }
      // The accepted write moved the pointer on by 4096, so it is set back for the read to meet
      // the same position.
      SetFilePointer(h, row.position, nullptr, FILE_BEGIN);
      EXPECT_EQ(row.accepted, ReadFile(h, buffer + row.offset, row.size, &count, nullptr) != 0);
      if (!row.accepted) {
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
      }
    }
  }
  // MEM_RELEASE frees the whole reservation and requires a size of 0.
  VirtualFree(buffer, 0, MEM_RELEASE);
}

TEST_F(FileIoTest, ClosingAFifoWakesTheReadBlockedOnIt) {
  const auto path = dir() / "fifo";
  ASSERT_EQ(0, kvtest::makeFifo(path.string()));
  // The read-write open holds a writer, so that the reader opens at once and then waits.
  OwnedHandle writer(open(path, kReadWrite, kShareAll, OPEN_EXISTING));
  const HANDLE reader = open(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);
  DWORD count = 0;
  // This first exchange shows that the fifo delivers data and leaves it empty, so the read in the
  // thread below has to wait.
  ASSERT_TRUE(WriteFile(writer, "ab", 2, &count, nullptr));
  char buffer[4] = {};
  ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ("ab", std::string(buffer, count));

  // Written by the thread and looked at only after the join, so it needs no lock.
  DWORD readError = ERROR_SUCCESS;
  std::promise<void> readEnded;
  std::future<void> ended = readEnded.get_future();
  std::thread blocked([&] {
    char byte = 0;
    DWORD got = 0;
    if (!ReadFile(reader, &byte, 1, &got, nullptr)) readError = GetLastError();
    readEnded.set_value();
  });
  // The close must not come before the read is blocked: a read started on a closed handle fails
  // with the same error and would prove nothing about waking. The deadline keeps a read that never
  // blocks from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (kvtest::blockedFileCalls() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(1, kvtest::blockedFileCalls());
  EXPECT_TRUE(CloseHandle(reader));
  const bool woken = ended.wait_for(std::chrono::milliseconds(kBoundMs)) == std::future_status::ready;
  if (!woken) WriteFile(writer, "x", 1, &count, nullptr);  // lets the stuck read end
  // By now the read has ended through the close or through the extra byte. In the second case it
  // succeeds and readError stays ERROR_SUCCESS.
  blocked.join();
  EXPECT_TRUE(woken);
  EXPECT_EQ(ERROR_INVALID_HANDLE, readError);
}

}  // namespace
