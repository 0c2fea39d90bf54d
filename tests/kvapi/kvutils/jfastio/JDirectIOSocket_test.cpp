// JDirectIOSocket_test.cpp - unbuffered transfers in whole sectors, and the unbuffered share modes.
#include "kvapi/kvutils/jfastio/JDirectIOSocket.h"

#include <cstring>

#include "kvapi/kvutils/base/FileSystem.h"
#include "kvapi/kvutils/jfile/AlignedMemory.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"

namespace {

using JDirectIOSocketTest = FileSystemTest;

// Exercises an unbuffered file socket on real files, covering what it transfers, what the system
// refuses and who else may open the file meanwhile. The first test writes and then reads back
// through two sockets, each closed by its own scope. The second compares the two values of the
// last constructor argument, which decides whether another handle can open the file.
TEST_F(JDirectIOSocketTest, TransfersWholeSectorsAndRefusesOthers) {
  const std::string file = path("direct");
  void* buffer = pageAlloc(8192, 4096);
  ASSERT_NE(nullptr, buffer);
  std::memset(buffer, 'd', 8192);
  {
    JDirectIOSocket socket(file.c_str(), 2, false);
    EXPECT_EQ(4096, socket.write(buffer, 4096));
    const struct {
      // One fault per case: a good address with a length of 100, then a good length of 512 with an
      // address one byte off.
      const void* data;
      int32_t length;
    } refused[] = {{buffer, 100}, {static_cast<char*>(buffer) + 1, 512}};
    for (const auto& r : refused) {
      const auto error = sysErrorOf([&] { socket.write(r.data, r.length); });
      ASSERT_NE(nullptr, error);
      EXPECT_STREQ("WriteFile", error->function);
      EXPECT_EQ(ERROR_INVALID_PARAMETER, error->code);
    }
    // The refused writes do not move the position, which stays at the end of the one accepted
    // write.
    EXPECT_EQ(4096u, socket.tell());
  }
  {
    JDirectIOSocket socket(file.c_str(), 0, true);
    std::memset(buffer, 0, 8192);
    // Asking for 8192 bytes of a 4096-byte file gives a short count, not an error. The buffer was
    // zeroed first, so the 'd' below can only come from the file.
    EXPECT_EQ(4096, socket.read(buffer, 8192));
    EXPECT_EQ('d', static_cast<char*>(buffer)[4095]);
  }
  pageFree(buffer);
  EXPECT_EQ(4096u, std::filesystem::file_size(file));
}

TEST_F(JDirectIOSocketTest, ShareModes) {
  const std::string file = path("direct");
  {
    JDirectIOSocket unshared(file.c_str(), 1, false);
    const auto error = sysErrorOf([&] { JFileSocket reader(file.c_str(), 0, true); });
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(ERROR_SHARING_VIOLATION, error->code);
  }
  JDirectIOSocket shared(file.c_str(), 1, true);
  JFileSocket reader(file.c_str(), 0, true);
  // Unlike a shared file socket, a shared unbuffered one does not let the file be deleted.
  const auto error = sysErrorOf([&] { deleteFile(file.c_str()); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(ERROR_SHARING_VIOLATION, error->code);
}

}  // namespace
