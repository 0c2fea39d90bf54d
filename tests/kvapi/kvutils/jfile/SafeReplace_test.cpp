// SafeReplace_test.cpp - a file replaced through the thread's own copy, and left-over copies purged.
#include "kvapi/kvutils/jfile/SafeReplace.h"

#include <set>
#include <thread>

#include "kvapi/kvutils/base/JFileSocket.h"
#include "platform/kernel/thread.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

using SafeReplaceTest = FileSystemTest;

// Covers replacing a file by way of a temporary copy: the new content goes to a copy named after
// the target and the calling thread, and the commit puts that copy in the target's place. Until
// the commit, readers still see the old file. Copies that were never committed stay on disk until
// an open that purges them.
TEST_F(SafeReplaceTest, CommitReplacesTheFileWithTheNewContentOnly) {
  const std::string file = path("reg.txt");
  const std::string copy = file + "." + std::to_string(GetCurrentThreadId());
  writeFile(file, "old content");
  // The stale copy has the very name this thread will use and is longer than the new content, so
  // any of its bytes surviving the open would show after "new".
  writeFile(copy, "a longer copy left by a writer that died");
  JFileSocket* socket = openTempForWrite(file.c_str());
  EXPECT_EQ("old content", readFile(file));
  socket->write("new", 3);
  // The commit ends the use of the socket: the caller neither writes to it nor deletes it
  // afterwards.
  commitFile(socket, file.c_str());
  EXPECT_EQ("new", readFile(file));
  EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(SafeReplaceTest, ThreadsWriteSeparateCopies) {
  const std::string file = path("reg.txt");
  JFileSocket* mine = openTempForWrite(file.c_str());
  mine->write("mine", 4);
  // Another thread has another id and so another copy. Joining before the second commit fixes the
  // order, and the last commit wins.
  std::thread([&] {
    JFileSocket* theirs = openTempForWrite(file.c_str());
    theirs->write("theirs", 6);
    commitFile(theirs, file.c_str());
  }).join();
  EXPECT_EQ("theirs", readFile(file));
  commitFile(mine, file.c_str());
  EXPECT_EQ("mine", readFile(file));
}

TEST_F(SafeReplaceTest, OpenPurgesLeftOverCopies) {
  std::filesystem::create_directories(driveC() / "data");
  // Only "reg.txt.1234" and "reg.txt.99" are copies of reg.txt. "reg.txt2" has no dot after the
  // full name, and "other.txt.1" belongs to another file.
  for (const char* name : {"reg.txt", "reg.txt.1234", "reg.txt.99", "reg.txt2", "other.txt.1"})
    writeFile(driveC() / "data" / name, name);
  JFileSocket* file = openAndPurgeTemps("C:\\data\\reg.txt");
  char text[16] = {};
  // Each file holds its own name, so the 7 bytes show that reg.txt itself was opened and not a
  // copy.
  EXPECT_EQ(7, file->read(text, sizeof text));
  EXPECT_STREQ("reg.txt", text);
  delete file;
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(driveC() / "data"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ((std::set<std::string>{"reg.txt", "reg.txt2", "other.txt.1"}), left);

  writeFile(path("reg.txt"), "x");
  writeFile(path("reg.txt.1"), "x");
  delete openAndPurgeTemps(path("reg.txt").c_str());  // '/' only: nothing purged
  EXPECT_TRUE(std::filesystem::exists(path("reg.txt.1")));

  const auto missing = sysErrorOf([] { delete openAndPurgeTemps("C:\\data\\none.txt"); });
  ASSERT_NE(nullptr, missing);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, missing->code);
}

}  // namespace
