// JFileSocket_test.cpp - open modes, the file pointer, truncation, details, sharing, a full disk,
// views of file regions, and a file read as a connection through JLineIO.
#include "kvapi/kvutils/base/JFileSocket.h"

#include <cstring>
#include <vector>

#include "kvapi/kvutils/base/FileViews.h"
#include "kvapi/kvutils/base/JNoSpaceLeftError.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "platform/files/test_hooks.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

using JFileSocketTest = FileSystemTest;

// Reads from the current file pointer in chunks of up to 64 bytes until read() returns 0 at end of
// file, so the pointer is left at the end.
std::string readAll(JFileSocket& file) {
  std::string text;
  char buffer[64];
  while (const int32_t count = file.read(buffer, sizeof buffer)) text.append(buffer, count);
  return text;
}

// The digit at offset i is i % 10, so a byte read back tells where the pointer stood: offset 42
// holds '2'.
std::string hundredBytes() {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

TEST_F(JFileSocketTest, ModesOpenCreateEmptyOrDeleteOnClose) {
  const struct {
    int mode;
    const char* readBack;    // what the socket reads at once, or null for a write-only socket
    const char* afterClose;  // the file's content once the socket is gone, or null when it is gone
  } cases[] = {
      {0, "hello", "hello"}, {1, "hello", "hello"}, {7, "hello", "hello"},  // an unknown mode opens as mode 1
      {2, nullptr, ""},      {3, "", nullptr},
  };
  // The file is written anew for each case, since mode 2 empties it and mode 3 removes it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string file = path("data.txt");
    writeFile(file, "hello");
    {
      // The inner block destroys the socket before the checks on the file. Mode 3 needs this, as
      // its file disappears only when the socket closes; its empty read-back also shows that
      // opening drops the old "hello".
      JFileSocket socket(file.c_str(), c.mode, true);
      EXPECT_EQ(0u, socket.tell());
      if (c.readBack != nullptr) {
        EXPECT_EQ(c.readBack, readAll(socket));
      }
    }
    EXPECT_EQ(c.afterClose != nullptr, std::filesystem::exists(file));
    if (c.afterClose != nullptr) {
      EXPECT_EQ(c.afterClose, readFile(file));
    }
  }
}

TEST_F(JFileSocketTest, OpeningAMissingFileNamesThePath) {
  const std::string file = path("missing.txt");
  // The error is raised from the constructor. Its function text includes the path, and the last
  // check makes sure that a failed open in mode 0 did not create the file.
  const auto error = sysErrorOf([&] { JFileSocket socket(file.c_str(), 0, true); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, error->code);
  EXPECT_EQ("CreateFile(\"" + file + "\")", error->function);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(JFileSocketTest, SeekFromEachOrigin) {
  writeFile(path("f"), hundredBytes());
  JFileSocket socket(path("f").c_str(), 0, true);
  const struct {
    int32_t offset;
    int whence;
    // The rows share one socket and depend on their order: 10 before the end is 90, the unknown
    // origin 7 counts from the start and gives 5, and 3 further from there gives 8. The last row
    // moves back by the full 100 bytes, which is still valid and leaves the pointer at 0.
    uint32_t expected;
  } cases[] = {{-10, 2, 90}, {5, 7, 5}, {3, 1, 8}, {0, 0, 0}, {-100, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "," << c.whence);
    EXPECT_EQ(c.expected, socket.seek(c.offset, c.whence));
  }
  // skip() returns 0 on success, not the new position. It moves relative to the pointer, which the
  // last row left at 0, so the next byte is the one at offset 42.
  EXPECT_EQ(0, socket.skip(42));
  char byte = 0;
  ASSERT_EQ(1, socket.read(&byte, 1));
  EXPECT_EQ('2', byte);
  EXPECT_EQ(0, socket.rewind());
  EXPECT_EQ(0u, socket.tell());
  EXPECT_EQ(100000u, socket.seek64(100000, 0));  // past the end is a valid position
  EXPECT_EQ(0, socket.read(&byte, 1));           // end of file: 0, no error

  // Unlike a position past the end, one before the start is refused.
  const auto error = sysErrorOf([&] { socket.seek(-1, 0); });
  ASSERT_NE(nullptr, error);
  EXPECT_STREQ("SetFilePointer", error->function);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, error->code);
}

TEST_F(JFileSocketTest, TruncateCutsAndLeavesThePointerAtTheEnd) {
  writeFile(path("f"), hundredBytes());
  {
    JFileSocket socket(path("f").c_str(), 1, true);
    // Truncating also moves the pointer to the new end, so the following write lands at offset 40
    // and the file ends up 42 bytes long.
    socket.truncate(40);
    EXPECT_EQ(40u, socket.tell());
    uint64_t size = 0;
    // A null argument leaves out a detail that the caller does not want.
    socket.getFileInfo(nullptr, &size, nullptr, nullptr, nullptr);
    EXPECT_EQ(40u, size);
    EXPECT_EQ(2, socket.write("xy", 2));
  }
  EXPECT_EQ(hundredBytes().substr(0, 40) + "xy", readFile(path("f")));
}

TEST_F(JFileSocketTest, FileInfoAndTheClosedSocket) {
  writeFile(path("f"), "12345");
  JFileSocket socket(path("f").c_str(), 0, true);
  int kind = 0;
  uint64_t size = 0;
  JTime written;
  socket.getFileInfo(&kind, &size, nullptr, &written, nullptr);
  EXPECT_EQ(1, kind);
  EXPECT_EQ(5u, size);
  // The bound is one hour in microseconds. A time counted from 1970 instead of 1601 would miss it
  // by centuries.
  EXPECT_LT(JTime::now().value - written.value, uint64_t{3600} * 1000000);  // 1601-based, written just now
  // Asking for no details at all is accepted on an open file, so the error after close() must come
  // from the handle and not from the null arguments.
  socket.getFileInfo(nullptr, nullptr, nullptr, nullptr, nullptr);

  socket.close();
  socket.close();  // a second close does nothing
  const auto error = sysErrorOf([&] { socket.getFileInfo(nullptr, nullptr, nullptr, nullptr, nullptr); });
  ASSERT_NE(nullptr, error);
  EXPECT_STREQ("GetFileInformationByHandle", error->function);
  EXPECT_EQ(ERROR_INVALID_HANDLE, error->code);
  char byte;
  const auto readError = sysErrorOf([&] { socket.read(&byte, 1); });
  ASSERT_NE(nullptr, readError);
  EXPECT_STREQ("ReadFile", readError->function);
}

TEST_F(JFileSocketTest, UnsharedOpenRefusesASecondOpen) {
  const std::string file = path("f");
  // The file does not exist yet; mode 1 creates it. Because this open refuses sharing, the second
  // open fails whichever sharing it asks for itself.
  JFileSocket first(file.c_str(), 1, false);
  for (bool shared : {true, false}) {
    const auto error = sysErrorOf([&] { JFileSocket second(file.c_str(), 0, shared); });
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(ERROR_SHARING_VIOLATION, error->code);
  }
  // When both sides allow sharing, the same path can be open twice; an error raised here would
  // fail the test.
  JFileSocket sharedOne(path("g").c_str(), 1, true);
  JFileSocket sharedTwo(path("g").c_str(), 0, true);
}

TEST_F(JFileSocketTest, FullDiskRaisesNoSpaceLeftAndKeepsWhatWasWritten) {
  const std::string file = path("full");
  JFileSocket socket(file.c_str(), 2, true);
  const std::string first(600, 'a');
  const std::string last(400, 'c');
  {
    // The limit is 1000 bytes. The first write reaches 600; the second would reach 1200 and fails
    // as a whole, leaving the pointer at 600; the last 400 bytes then fill the file to exactly
    // 1000. The block ends the limit before the file is read back.
    kvtest::ScopedFileSizeLimit limit(1000);
    if (!limit.active()) GTEST_SKIP() << "the file-size limit could not be set";
    ASSERT_EQ(600, socket.write(first.data(), 600));
    const std::string tooMuch(600, 'b');
    const auto error = sysErrorOf([&] { socket.write(tooMuch.data(), 600); });
    ASSERT_NE(nullptr, error);
    EXPECT_NE(nullptr, dynamic_cast<JNoSpaceLeftError*>(error.get()));
    EXPECT_EQ(ERROR_DISK_FULL, error->code);
    EXPECT_STREQ("WriteFile", error->function);
    EXPECT_EQ(600u, socket.tell());
    EXPECT_EQ(400, socket.write(last.data(), 400));  // what still fits goes on
  }
  socket.close();
  EXPECT_EQ(first + last, readFile(file));
}

TEST_F(JFileSocketTest, WrapsAnOpenHandleOnly) {
  // The value is not an open handle, and the constructor itself refuses it instead of leaving the
  // failure to the first read.
  const auto error = sysErrorOf([] { JFileSocket socket(HANDLE{0x7654321}); });
  ASSERT_NE(nullptr, error);
  EXPECT_STREQ("JFileSocket(HANDLE)", error->function);

  writeFile(path("f"), "abc");
  JFileSocket opened(path("f").c_str(), 0, true);
  // Both sockets now hold the same handle. Closing the wrapper therefore makes the next read
  // through the first socket fail as well.
  JFileSocket wrapped(opened.getFileHandle());
  EXPECT_EQ("abc", readAll(wrapped));
  wrapped.close();  // the wrapper owns the handle now
  char byte;
  EXPECT_NE(nullptr, sysErrorOf([&] { opened.read(&byte, 1); }));
}

TEST_F(JFileSocketTest, ReadsLinesAsAConnectionDoes) {
  writeFile(path("lines"), "first\r\nsecond\n\nlast");
  // JLineIO takes over the socket, so the test does not delete it.
  JLineIO lines(new JFileSocket(path("lines").c_str(), 0, true));
  const char* expected[] = {"first", "second", ""};
  for (const char* line : expected) {
    const char* got = lines.readLine();
    ASSERT_NE(nullptr, got);
    EXPECT_STREQ(line, got);
  }
  // "last" has no LF, so at end of file readLine() returns null instead of a cut line. The four
  // bytes are not lost: the binary read below fetches them from the buffer.
  EXPECT_EQ(nullptr, lines.readLine());  // the partial line stays buffered
  char rest[8] = {};
  EXPECT_EQ(4, lines.read(rest, 4));
  EXPECT_STREQ("last", rest);

  {
    // The block destroys the JLineIO and its socket, so the file is closed before it is read back.
    // The count of 7 is five letters plus CR LF.
    JLineIO out(new JFileSocket(path("written").c_str(), 2, true));
    EXPECT_EQ(7, out.writeLine("hello"));
  }
  EXPECT_EQ("hello\r\n", readFile(path("written")));
}

// Fills a file whose bytes reveal a view that starts at the wrong boundary, and keeps the same
// bytes in memory to compare with.
class FileViewTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    // 200000 bytes reach past the third 64 KB boundary at 196608, so every offset used below has
    // 100 bytes behind it.
    content.resize(200000);
    // i * 7 alone repeats every 256 bytes and would look the same at each 64 KB boundary. The i /
    // 251 term shifts the pattern: 65536 bytes further on it has grown by 261 or 262, which
    // changes each byte by 5 or 6.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    writeFile(path("big"), content);
  }
  std::string content;
};

TEST_F(FileViewTest, MapsAnyOffsetFromTheGranularityBoundary) {
  JFileSocket socket(path("big").c_str(), 0, true);
  // Two offsets lie on a boundary and 70000 lies inside a unit. 131071 is the last byte before a
  // boundary, so its delta is 65535 and its 100 bytes run on into the next unit.
  for (uint64_t offset : {uint64_t{0}, uint64_t{70000}, uint64_t{65536}, uint64_t{131071}}) {
    SCOPED_TRACE(offset);
    auto* view = static_cast<const char*>(socket.mapFile(offset, 100, false));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0, std::memcmp(view, content.data() + offset, 100));
    // The view itself starts at the boundary below the offset: 65536 + 4464 for 70000.
    const uint64_t delta = offset % 65536;
    // Compares from the boundary up to and including the first requested byte, which shows that
    // the memory in front of the returned pointer belongs to the view.
    EXPECT_EQ(0, std::memcmp(view - delta, content.data() + offset - delta, delta + 1));
    // unmapFile() takes the pointer that mapFile() returned, not the boundary below it, along with
    // the same length.
    unmapFile(const_cast<char*>(view), 100);
  }
}

TEST_F(FileViewTest, WritableViewOutlivesItsSocket) {
  char* view = nullptr;
  {
    JFileSocket socket(path("big").c_str(), 1, true);
    // The socket closes at the end of this block while the view stays usable. The copy is made
    // through the view alone, and it is unmapped before the file is read back.
    view = static_cast<char*>(socket.mapFile(70000, 100, true));
  }
  std::memcpy(view, "mapped", 6);
  unmapFile(view, 100);
  EXPECT_EQ("mapped", readFile(path("big")).substr(70000, 6));
}

TEST_F(FileViewTest, RefusedViews) {
  JFileSocket socket(path("big").c_str(), 0, true);
  // The length fits in 32 bits, but the view has to start at boundary 0, so the 65535 bytes in
  // front count too: 65535 + 4294967295 exceeds 4 GB.
  const auto tooLong = sysErrorOf([&] { socket.mapFile(65535, 0xFFFFFFFFu, false); });
  ASSERT_NE(nullptr, tooLong);
  EXPECT_EQ(ERROR_NOT_SUPPORTED, tooLong->code);
  EXPECT_STREQ("mmap with length > 4GB", tooLong->function);

  // Mode 0 opens the file for reading only, so a writable view is refused when the mapping is
  // created.
  const auto readOnly = sysErrorOf([&] { socket.mapFile(0, 100, true); });
  ASSERT_NE(nullptr, readOnly);
  EXPECT_STREQ("CreateFileMapping", readOnly->function);

  // The address of a local variable was never returned by mapFile(), so unmapping it must raise an
  // error.
  int notAView = 0;
  const auto unmap = sysErrorOf([&] { unmapFile(&notAView, 4); });
  ASSERT_NE(nullptr, unmap);
  EXPECT_STREQ("UnmapViewOfFile", unmap->function);
}

}  // namespace
