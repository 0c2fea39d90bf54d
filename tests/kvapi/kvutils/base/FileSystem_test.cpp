// FileSystem_test.cpp - directories, moving, deleting, the current and temporary directories,
// free space and the details of a named path.
#include "kvapi/kvutils/base/FileSystem.h"

#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

using FileSystemServicesTest = FileSystemTest;

TEST_F(FileSystemServicesTest, CreateAndRemoveDirectory) {
  const std::string directory = path("sub");
  createDirectory(directory.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(directory));
  // Creating a directory that exists is an error here. Its function text carries the path, unlike
  // the bare names that removal and deletion report below.
  const auto exists = sysErrorOf([&] { createDirectory(directory.c_str()); });
  ASSERT_NE(nullptr, exists);
  EXPECT_EQ(ERROR_ALREADY_EXISTS, exists->code);
  EXPECT_EQ("CreateDirectory(\"" + directory + "\")", exists->function);

  writeFile(directory + "/f", "x");
  // A directory with a file in it can't be removed, so the file has to go first.
  const auto notEmpty = sysErrorOf([&] { removeDirectory(directory.c_str()); });
  ASSERT_NE(nullptr, notEmpty);
  EXPECT_STREQ("RemoveDirectory", notEmpty->function);
  deleteFile((directory + "/f").c_str());
  removeDirectory(directory.c_str());
  EXPECT_FALSE(std::filesystem::exists(directory));

  // By now the file and its directory are both gone.
  const auto missing = sysErrorOf([&] { deleteFile((directory + "/f").c_str()); });
  ASSERT_NE(nullptr, missing);
  EXPECT_STREQ("DeleteFile", missing->function);
}

TEST_F(FileSystemServicesTest, MoveFileReplacesOnlyWhenAsked) {
  // Of the four combinations only an existing target without permission to replace is refused.
  const struct {
    bool targetExists;
    bool replace;
    bool moved;
  } cases[] = {{false, false, true}, {false, true, true}, {true, true, true}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.targetExists << c.replace);
    // Written anew in each round because a successful move takes the source away; the target of
    // the round before is removed for the same reason.
    writeFile(path("from"), "new");
    std::filesystem::remove(path("to"));
    if (c.targetExists) writeFile(path("to"), "old");
    const auto error = sysErrorOf([&] { moveFile(path("from").c_str(), path("to").c_str(), c.replace); });
    EXPECT_EQ(c.moved, error == nullptr);
    if (error) {
      EXPECT_STREQ("MoveFileEx", error->function);
    }
    // A refused move must change nothing: the target still reads "old" and the source is still
    // there.
    EXPECT_EQ(c.moved ? "new" : "old", readFile(path("to")));
    EXPECT_EQ(!c.moved, std::filesystem::exists(path("from")));
  }
}

TEST_F(FileSystemServicesTest, FileInfoByName) {
  std::filesystem::create_directories(driveC() / "temp");
  writeFile(driveC() / "temp" / "f.txt", "12345");
  int kind = 0;
  uint64_t size = 0;
  // Outputs that aren't wanted may be null. Kind 1 is a file, kind 2 a directory.
  getFileInfoByName("C:\\temp\\f.txt", &kind, &size, nullptr, nullptr, nullptr);
  EXPECT_EQ(1, kind);
  EXPECT_EQ(5u, size);
  for (const char* name : {"C:\\temp", "C:\\temp\\", "C:/temp//", "C:\\", "C:/"}) {
    SCOPED_TRACE(name);
    // Set back to 0, or the 2 of the previous name would pass for this one.
    kind = 0;
    getFileInfoByName(name, &kind, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(2, kind);  // the root gives its first entry, "."
  }
  const auto missing =
      sysErrorOf([] { getFileInfoByName("C:\\nothing", nullptr, nullptr, nullptr, nullptr, nullptr); });
  ASSERT_NE(nullptr, missing);
  EXPECT_STREQ("FindFirstFile", missing->function);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, missing->code);
}

TEST_F(FileSystemServicesTest, TempPathHasNoTrailingSeparator) {
  const std::string temp = dir().string();
  ScopedEnv env("TMPDIR", temp.c_str());
  // Old content shows that the result replaces the string and isn't appended to it. The same path
  // is returned as well.
  std::string out = "stale";
  EXPECT_EQ(temp, getTempPath(out));
  EXPECT_EQ(temp, out);
}

TEST_F(FileSystemServicesTest, CurrentDirectoryRoundTrip) {
  std::string before;
  getCurrentDirectory(before);
  // The two names and the separator alone make 401 characters, while each name stays below the 255
  // bytes Linux usually allows for one.
  const std::string deep = path(std::string(200, 'd') + "/" + std::string(200, 'e'));  // longer than 260
  std::filesystem::create_directories(deep);
  setCurrentDirectory(deep.c_str());
  std::string now;
  getCurrentDirectory(now);
  // Restored before anything is checked: the current directory belongs to the whole process, and
  // TearDown deletes the one set here.
  setCurrentDirectory(before.c_str());
  // Compared in canonical form because the system reports the current directory with symbolic
  // links resolved.
  EXPECT_EQ(std::filesystem::canonical(deep).string(), now);
  const auto missing = sysErrorOf([&] { setCurrentDirectory(path("none").c_str()); });
  ASSERT_NE(nullptr, missing);
  EXPECT_STREQ("SetCurrentDirectory", missing->function);
}

TEST_F(FileSystemServicesTest, DiskFreeSpace) {
  uint64_t available = 0;
  uint64_t total = 0;
  uint64_t free = 0;
  getDiskFreeSpace(path("").c_str(), &available, &total, &free);
  EXPECT_GT(total, 0u);
  // Available can be less than free, since a file system may hold back blocks from ordinary users.
  EXPECT_LE(available, free);
  EXPECT_LE(free, total);
  // All three outputs may be null.
  getDiskFreeSpace(path("").c_str(), nullptr, nullptr, nullptr);
  const auto missing = sysErrorOf([&] { getDiskFreeSpace(path("none/x").c_str(), nullptr, nullptr, nullptr); });
  ASSERT_NE(nullptr, missing);
  EXPECT_STREQ("GetDiskFreeSpaceEx", missing->function);
}

TEST_F(FileSystemServicesTest, PathThatIsNotUtf8IsRefused) {
  // The byte 0xFF occurs in no valid UTF-8 text. The last check makes sure that the name isn't cut
  // before that byte and created as "a".
  const std::string bad = path("a\xff");
  const auto error = sysErrorOf([&] { createDirectory(bad.c_str()); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(ERROR_INVALID_NAME, error->code);
  EXPECT_FALSE(std::filesystem::exists(path("a")));
}

}  // namespace
