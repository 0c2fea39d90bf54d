/*
 * Opens files through CreateFile and checks what each disposition does to a present or missing
 * file, which requests are refused and with what error, when two opens conflict, and when delete
 * on close takes effect. The larger tests walk tables of cases and judge each by the returned
 * handle, the last error and the file on disk. The last error has to be read straight after the
 * call it belongs to, before another call changes it. OwnedHandle closes what a test leaves open;
 * where the moment of closing matters, the test releases the handle and closes it itself.
 */
#include <string>

#include "platform/files/fileapi.h"
#include "platform/files/filesystem.h"
#include "platform/kernel/handles.h"
#include "tests/platform/files/FilesTest.h"

namespace {

using CreateFileTest = FilesTest;

// Whether `h` may be read (the pointer is put back) and written.
bool canRead(HANDLE h) {
  char byte = 0;
  DWORD count = 0;
  // Reading at the end of a file succeeds with a count of 0, so an empty file counts as readable.
  const bool ok = ReadFile(h, &byte, 1, &count, nullptr) != 0;
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  return ok;
}
// Writing no bytes tests the right to write without changing content or size. When it is refused,
// the last error is left for the caller to check.
bool canWrite(HANDLE h) {
  DWORD count = 0;
  return WriteFile(h, "", 0, &count, nullptr) != 0;
}

// The four ways the system's file streams open a file.
TEST_F(CreateFileTest, OpenModesKeepEmptyCreateAndDelete) {
  struct Mode {
    const char* name;
    DWORD access;
    DWORD disposition;
    DWORD flags;
  };
  const Mode read{"read", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN};
  const Mode update{"update", kReadWrite, OPEN_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN};
  const Mode write{"write", GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN};
  const Mode scratch{"scratch", kReadWrite, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE};
  // Each mode meets a file of ten bytes and a missing one. With `write` on the existing file, for
  // example, the open succeeds, reports ERROR_ALREADY_EXISTS and shows size 0 at once, because
  // CREATE_ALWAYS empties it.
  const struct {
    Mode mode;
    bool existing;
    DWORD lastError;  // after the open
    DWORD size;       // seen at once
    // `remains` tells whether the file is there after the handle is closed, which is false for the
    // delete-on-close mode.
    bool readable, writable, remains;
  } cases[] = {
      {read, true, ERROR_SUCCESS, 10, true, false, true},
      {read, false, ERROR_FILE_NOT_FOUND, 0, false, false, false},
      {update, true, ERROR_ALREADY_EXISTS, 10, true, true, true},
      {update, false, ERROR_SUCCESS, 0, true, true, true},
      {write, true, ERROR_ALREADY_EXISTS, 0, false, true, true},
      {write, false, ERROR_SUCCESS, 0, false, true, true},
      {scratch, true, ERROR_ALREADY_EXISTS, 0, true, true, false},
      {scratch, false, ERROR_SUCCESS, 0, true, true, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.mode.name << (row.existing ? " existing" : " missing"));
    const auto path = dir() / "file.dat";
    // Each row starts without the file, whatever the previous row left.
    std::filesystem::remove(path);
    if (row.existing) writeFile(path, "0123456789");
    OwnedHandle h(open(path, row.mode.access, FILE_SHARE_READ, row.mode.disposition, row.mode.flags));
    // A successful open sets the last error as well: ERROR_ALREADY_EXISTS if an always-disposition
    // found the file, ERROR_SUCCESS otherwise.
    EXPECT_EQ(row.lastError, GetLastError());
    if (row.lastError == ERROR_FILE_NOT_FOUND) {
      // Releasing takes the failed value out of the wrapper, leaving it nothing to close.
      EXPECT_EQ(INVALID_HANDLE_VALUE, h.release());
      continue;
    }
    ASSERT_NE(INVALID_HANDLE_VALUE, static_cast<HANDLE>(h));
    EXPECT_EQ(row.size, GetFileSize(h, nullptr));
    // The position is checked before canRead and canWrite use the handle.
    EXPECT_EQ(0u, SetFilePointer(h, 0, nullptr, FILE_CURRENT));
    EXPECT_EQ(row.readable, canRead(h));
    EXPECT_EQ(row.writable, canWrite(h));
    // canWrite made the last call, so the error is that of the refused write.
    if (!row.writable) {
      EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    }
    // The close has to come before the look at the disk, because the delete-on-close rows lose
    // their file only here.
    CloseHandle(h.release());
    EXPECT_EQ(row.remains, std::filesystem::exists(path));
  }
}

TEST_F(CreateFileTest, DispositionErrors) {
  const auto existing = dir() / "existing.dat";
  writeFile(existing, "abc");
  // TRUNCATE_EXISTING without write access is a parameter error even for a missing file, so the
  // request is judged before the file is looked up. The dispositions 0 and 6 lie just outside the
  // defined 1 to 5. A directory needs backup semantics to open, and even then not for writing.
  const struct {
    std::filesystem::path path;
    DWORD access;
    DWORD disposition;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {existing, kReadWrite, CREATE_NEW, 0, ERROR_FILE_EXISTS},
      {dir() / "missing.dat", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {dir() / "missing.dat", kReadWrite, TRUNCATE_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {dir() / "no" / "such" / "dir.dat", kReadWrite, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {existing, GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
      {existing, GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
      {existing, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, ERROR_NOT_SUPPORTED},
      {dir(), GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {dir(), GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, ERROR_ACCESS_DENIED},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.path << " disposition " << row.disposition);
    EXPECT_EQ(INVALID_HANDLE_VALUE, open(row.path, row.access, kShareAll, row.disposition, row.flags));
    EXPECT_EQ(row.error, GetLastError());
  }
  // No refused open may have touched the file; only the permitted TRUNCATE_EXISTING after it cuts
  // the three bytes to none.
  EXPECT_EQ("abc", readFile(existing));
  OwnedHandle truncated(open(existing, GENERIC_WRITE, 0, TRUNCATE_EXISTING));
  EXPECT_EQ(0u, GetFileSize(truncated, nullptr));
}

TEST_F(CreateFileTest, OpensADirectoryWithBackupSemantics) {
  // The second name is the same directory with a trailing separator.
  for (const auto& name : {dir(), dir() / ""}) {
    OwnedHandle h(open(name, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS));
    ASSERT_NE(INVALID_HANDLE_VALUE, static_cast<HANDLE>(h)) << name;
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, info.dwFileAttributes);
  }
}

TEST_F(CreateFileTest, ShareModesOfTwoOpens) {
  constexpr DWORD R = FILE_SHARE_READ, W = FILE_SHARE_WRITE, D = FILE_SHARE_DELETE;
  // Two opens agree only if each one's access is within what the other shares. In the second row
  // the first open shares reads only, so a writer conflicts; in the third it is the newcomer that
  // does not share the writing already going on. Delete on close counts as access for deleting, so
  // the first open must share that.
  const struct {
    const char* what;
    DWORD firstAccess, firstShare, secondAccess, secondShare, secondFlags;
    bool conflict;
  } cases[] = {
      {"two readers sharing reads", GENERIC_READ, R, GENERIC_READ, R, 0, false},
      {"writer after a reader that shares no writes", GENERIC_READ, R, GENERIC_WRITE, R | W, 0, true},
      {"reader that does not share the first one's writes", kReadWrite, R | W | D, GENERIC_READ, R, 0, true},
      {"any open of an unshared file", kReadWrite, D, GENERIC_READ, R | W | D, 0, true},
      {"two shared streams", kReadWrite, R | W | D, kReadWrite, R | W | D, 0, false},
      {"delete on close of a file not shared for deleting", GENERIC_READ, R | W, kReadWrite, R | W | D,
       FILE_FLAG_DELETE_ON_CLOSE, true},
      {"unbuffered writer and a shared reader", GENERIC_WRITE, R | W, GENERIC_READ, R | W | D, 0, false},
  };
  const auto path = dir() / "shared.dat";
  const auto link = dir() / "link.dat";
  writeFile(path, "content");
  // A hard link gives the same file a second name, so a check that compared paths would miss the
  // conflict.
  std::filesystem::create_hard_link(path, link);
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Both handles close at the end of their loop pass, so no row inherits a claim from the one
    // before.
    OwnedHandle first(open(path, row.firstAccess, row.firstShare, OPEN_EXISTING));
    ASSERT_NE(INVALID_HANDLE_VALUE, static_cast<HANDLE>(first));
    for (const auto& name : {path, link}) {  // two names of one file are one file
      OwnedHandle second(open(name, row.secondAccess, row.secondShare, OPEN_EXISTING, row.secondFlags));
      EXPECT_EQ(row.conflict, second == INVALID_HANDLE_VALUE) << name;
      if (row.conflict) {
        EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
        second.release();
      }
    }
  }
  // The claims end with the handles; a refused CREATE_ALWAYS emptied nothing.
  OwnedHandle reader(open(path, GENERIC_READ, R, OPEN_EXISTING));
  // CREATE_ALWAYS empties an existing file, so the sharing check has to come before the
  // truncation.
  EXPECT_EQ(INVALID_HANDLE_VALUE, open(path, GENERIC_WRITE, R | W, CREATE_ALWAYS));
  EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  // readFile goes through a standard stream, not CreateFile, so the reader still open does not
  // hinder it.
  EXPECT_EQ("content", readFile(path));
}

TEST_F(CreateFileTest, DeleteOnCloseWaitsForTheLastOpen) {
  const auto path = dir() / "scratch.tmp";
  OwnedHandle scratch(open(path, kReadWrite, kShareAll, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE));
  // This open shares deleting, without which it would conflict with the delete-on-close open
  // before it.
  OwnedHandle other(open(path, GENERIC_READ, kShareAll, OPEN_EXISTING));
  HANDLE copy = 0;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), scratch, GetCurrentProcess(), &copy, 0, FALSE, 0));
  // Two handles stem from the first open and one from the second. The file has to outlive the
  // first two closes and go with the third.
  CloseHandle(scratch.release());
  EXPECT_TRUE(std::filesystem::exists(path)) << "a duplicate is still open";
  CloseHandle(copy);
  EXPECT_TRUE(std::filesystem::exists(path)) << "another open is still open";
  CloseHandle(other.release());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The deletion belongs to the opened file, not to the name it was opened by. Once that file is
// moved away, closing its handle must leave the new file under the old name alone.
TEST_F(CreateFileTest, DeleteOnCloseSparesAFileThatTookTheName) {
  const auto path = dir() / "scratch.tmp";
  const auto moved = dir() / "moved.tmp";
  OwnedHandle scratch(open(path, kReadWrite, kShareAll, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE));
  ASSERT_TRUE(MoveFileExW(wide(path).c_str(), wide(moved).c_str(), 0));
  writeFile(path, "new");
  CloseHandle(scratch.release());
  EXPECT_EQ("new", readFile(path));
}

TEST_F(CreateFileTest, AnsiNamesAreWindows1252) {
  // In Windows-1252 the bytes E9 and 80 are an accented e and the euro sign. On disk the name is
  // UTF-8, so they become C3 A9 and E2 82 AC.
  OwnedHandle h(CreateFileA((dir() / "caf\xE9 \x80.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0));
  ASSERT_NE(INVALID_HANDLE_VALUE, static_cast<HANDLE>(h));
  EXPECT_TRUE(std::filesystem::exists(dir() / "caf\xC3\xA9 \xE2\x82\xAC.txt"));
}

}  // namespace
