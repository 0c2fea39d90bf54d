/*
 * Checks moving, creating, deleting and describing files and directories by name, and the calls
 * that report free space and special directories. The tests arrange files with the standard
 * library, make the platform call, then look at the file system again, so both the returned result
 * and the effect on disk are covered. Most error checks run over tables whose rows share paths,
 * which makes the order of setup and of rows matter.
 */
#include "platform/files/filesystem.h"

#include <optional>
#include <string>

#include "platform/files/specialdirs.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles.h"
#include "tests/platform/files/FilesTest.h"

namespace {

constexpr DWORD kCommitFlags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;

using FileSystemTest = FilesTest;

TEST_F(FileSystemTest, MoveFileExReplacesOnlyWhenAsked) {
  const struct {
    const char* what;
    bool targetExists;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"to a new name", false, kCommitFlags, ERROR_SUCCESS},
      {"over a file without replace", true, kCommitFlags, ERROR_ALREADY_EXISTS},
      {"over a file with replace", true, kCommitFlags | MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS},
      {"with plain replace", true, MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS},
  };
  const auto from = dir() / "reg.txt.77";
  const auto to = dir() / "reg.txt";
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Rows share both paths: a file moved by the row before would otherwise still stand as the
    // target, and a successful move has used up the source, so both are set up afresh.
    std::filesystem::remove(to);
    writeFile(from, "new");
    if (row.targetExists) writeFile(to, "old");
    const bool moved = row.error == ERROR_SUCCESS;
    EXPECT_EQ(moved, MoveFileExW(wide(from).c_str(), wide(to).c_str(), row.flags) != 0);
    if (!moved) {
      EXPECT_EQ(row.error, GetLastError());
    }
    EXPECT_EQ(moved ? "new" : "old", readFile(to));
    EXPECT_EQ(!moved, std::filesystem::exists(from));
  }
}

TEST_F(FileSystemTest, MoveFileExCopiesBetweenFileSystems) {
  const auto other = scratchDirectoryIn("/dev/shm");
  std::error_code error;
  if (other.empty() || std::filesystem::equivalent(other, dir(), error))
    GTEST_SKIP() << "no second file system (/dev/shm) here";
  const auto from = other / "recording.avi";
  const auto to = dir() / "recording.avi";
  writeFile(from, "frames");
  // An hour in the past sets this time apart from that of a fresh copy, so the later comparison
  // proves that the copy carries the source's time over.
  const auto written = std::filesystem::last_write_time(from) - std::chrono::hours(1);
  std::filesystem::last_write_time(from, written);
  // The replace flag alone does not permit a copy, so crossing file systems fails and leaves the
  // source for the next call.
  EXPECT_FALSE(MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ERROR_NOT_SAME_DEVICE, GetLastError());
  ASSERT_TRUE(MoveFileExW(wide(from).c_str(), wide(to).c_str(), kCommitFlags));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ("frames", readFile(to));
  EXPECT_EQ(written, std::filesystem::last_write_time(to));
  // Copying applies to files; a directory is refused across file systems even with
  // MOVEFILE_COPY_ALLOWED.
  std::filesystem::create_directory(other / "folder");
  EXPECT_FALSE(MoveFileExW(wide(other / "folder").c_str(), wide(dir() / "folder").c_str(), kCommitFlags));
  EXPECT_EQ(ERROR_NOT_SAME_DEVICE, GetLastError());
}

TEST_F(FileSystemTest, NameCallErrors) {
  const auto file = dir() / "file.txt";
  const auto full = dir() / "full";
  writeFile(file, "x");
  std::filesystem::create_directory(full);
  writeFile(full / "inside", "");
  // The error depends on which part is missing: the last name gives ERROR_FILE_NOT_FOUND, as for
  // "none", and its parent gives ERROR_PATH_NOT_FOUND, as for "none/x". The lambdas fit
  // CreateDirectoryW, which takes two arguments, to the one-argument pointer of the table.
  const struct {
    const char* what;
    BOOL (*call)(LPCWSTR);
    std::filesystem::path path;
    DWORD error;
  } cases[] = {
      {"create existing", [](LPCWSTR p) { return CreateDirectoryW(p, nullptr); }, full, ERROR_ALREADY_EXISTS},
      {"create under a missing directory", [](LPCWSTR p) { return CreateDirectoryW(p, nullptr); }, dir() / "a" / "b",
       ERROR_PATH_NOT_FOUND},
      {"remove a full directory", RemoveDirectoryW, full, ERROR_DIR_NOT_EMPTY},
      {"remove a missing directory", RemoveDirectoryW, dir() / "none", ERROR_FILE_NOT_FOUND},
      {"delete a missing file", DeleteFileW, dir() / "none", ERROR_FILE_NOT_FOUND},
      {"delete in a missing directory", DeleteFileW, dir() / "none" / "x", ERROR_PATH_NOT_FOUND},
      {"delete a directory", DeleteFileW, full, ERROR_ACCESS_DENIED},
      {"set a missing current directory", SetCurrentDirectoryW, dir() / "none" / "x", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(row.call(wide(row.path).c_str()));
    EXPECT_EQ(row.error, GetLastError());
  }
  EXPECT_FALSE(CreateDirectoryW(u"C:\\", nullptr)) << "a drive root exists";
  EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
  EXPECT_TRUE(CreateDirectoryW(u"C:\\a", nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(driveC() / "a"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:/a/"));
  EXPECT_FALSE(std::filesystem::exists(driveC() / "a"));
}

TEST_F(FileSystemTest, RemovingANameRespectsShareModes) {
  const auto path = dir() / "open.txt";
  writeFile(path, "x");
  const std::u16string name = wide(path), moved = wide(dir() / "moved.txt");
  {
    // This handle does not share deletion, which blocks both deleting and renaming. The inner
    // scope closes it before the permissive handle is opened.
    OwnedHandle unshared(open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    EXPECT_FALSE(DeleteFileW(name.c_str()));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_FALSE(MoveFileExW(name.c_str(), moved.c_str(), 0));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
  }
  // With deletion shared, the file can be moved and then deleted while this handle is still open.
  OwnedHandle shared(open(path, GENERIC_READ, kShareAll, OPEN_EXISTING));
  EXPECT_TRUE(MoveFileExW(name.c_str(), moved.c_str(), 0));
  EXPECT_TRUE(DeleteFileW(moved.c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir() / "moved.txt"));
}

TEST_F(FileSystemTest, ReportsAttributes) {
  writeFile(dir() / "plain", "x");
  writeFile(dir() / "locked", "x");
  std::filesystem::permissions(dir() / "locked", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // The missing path has to stay last, because the check after the loop reads the last error that
  // this row left.
  const struct {
    std::filesystem::path path;
    DWORD attributes;
  } cases[] = {
      {dir() / "plain", FILE_ATTRIBUTE_NORMAL},
      {dir() / "locked", FILE_ATTRIBUTE_READONLY},
      {dir(), FILE_ATTRIBUTE_DIRECTORY},
      {dir() / "missing", INVALID_FILE_ATTRIBUTES},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(row.attributes, GetFileAttributesW(wide(row.path).c_str()));
  }
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST_F(FileSystemTest, ReportsFreeSpace) {
  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &available, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  // Space available to the caller can be less than the free space, since a file system may hold
  // blocks back for the superuser.
  EXPECT_LE(available.QuadPart, free.QuadPart);
  ULARGE_INTEGER again{};
  ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", nullptr, &again, nullptr));
  EXPECT_EQ(total.QuadPart, again.QuadPart);
  EXPECT_TRUE(GetDiskFreeSpaceExW(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &available, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_DRIVE, GetLastError());
}

// The two-step pattern of the system's callers: ask for the size, then fill a buffer of it.
std::u16string askTwice(DWORD (*call)(DWORD, LPWSTR)) {
  // With room for one character the call returns the size needed, terminator included; the second
  // call returns the length without it. For /tmp/ that is 6, then 5. A first result of 0 would
  // wrap needed - 1 to the largest DWORD and fail the check.
  WCHAR probe[1] = {u'?'};
  const DWORD needed = call(1, probe);
  std::u16string text(needed, u'\0');
  const DWORD length = call(needed, text.data());
  EXPECT_EQ(needed - 1, length);
  text.resize(length);
  return text;
}

TEST_F(FileSystemTest, TempPathEndsInOneSeparator) {
  const std::string tmp = dir().string();
  // Unset and empty variables both fall back to /tmp/, and a run of trailing separators shrinks to
  // one.
  const struct {
    std::optional<std::string> variable;
    std::string expected;
  } cases[] = {
      {tmp, tmp + "/"},
      {tmp + "//", tmp + "/"},
      {"", "/tmp/"},
      {std::nullopt, "/tmp/"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.variable.value_or("unset"));
    ScopedEnv variable("TMPDIR", row.variable ? row.variable->c_str() : nullptr);
    EXPECT_EQ(wide(row.expected), askTwice(GetTempPathW));
  }
}

TEST_F(FileSystemTest, CurrentDirectoryRoundTrips) {
  const std::u16string previous = askTwice(GetCurrentDirectoryW);
  std::filesystem::create_directories(driveC() / "work");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
  // The directory set as C:\work comes back as its Linux path. Restoring the previous value at the
  // end matters because the current directory belongs to the whole process, not to this test.
  EXPECT_EQ(wide(driveC() / "work"), askTwice(GetCurrentDirectoryW));
  writeFile(driveC() / "work" / "here.txt", "x");
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW(u"here.txt")) << "relative paths follow it";
  ASSERT_TRUE(SetCurrentDirectoryW(previous.c_str()));
}

TEST_F(FileSystemTest, WindowsDirectoryDefaultsUnderKvRoot) {
  char buffer[4096];
  const auto length = GetWindowsDirectoryA(buffer, sizeof buffer);
  EXPECT_EQ((driveC() / "WINNT").string(), std::string(buffer, length));
  // A buffer that is too small yields the size needed with the terminator, one more than the
  // length returned on success.
  EXPECT_EQ(length + 1, GetWindowsDirectoryA(buffer, 1));
  setRoot(u"Files", u"WindowsDirectory", dir() / "windows");
  EXPECT_EQ((dir() / "windows").string(), std::string(buffer, GetWindowsDirectoryA(buffer, sizeof buffer)));
}

}  // namespace
