/*
 * Checks file mappings, the views made from them, and page allocation, together with the error
 * codes that refusals leave. The fixture writes a file with a known byte pattern and compares
 * views with it, so a view taken from the wrong offset shows in its contents. Control goes from a
 * file handle to a mapping handle to a view, and the last error is read straight after a failed
 * call, before another call can replace it.
 */
#include "platform/files/filemapping.h"

#include <cstring>
#include <string>

#include "platform/files/fileapi.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/handles.h"
#include "tests/platform/files/FilesTest.h"

namespace {

constexpr DWORD kFileSize = 70100;

class FileMappingTest : public FilesTest {
 protected:
  // A file whose byte i is i % 251, open for `access`.
  HANDLE patternFile(DWORD access) {
    std::string content(kFileSize, '\0');
    // A period of 251 does not divide 65536, so the pattern is shifted there: byte 65536 holds 25,
    // not 0, and a view wrongly taken from offset 0 fails the comparison.
    for (DWORD i = 0; i < kFileSize; ++i) content[i] = static_cast<char>(i % 251);
    writeFile(dir() / "media.asf", content);
    return open(dir() / "media.asf", access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  }
  static bool holdsPattern(const void* view, DWORD from, DWORD length) {
    const auto* bytes = static_cast<const unsigned char*>(view);
    for (DWORD i = 0; i < length; ++i)
      if (bytes[i] != (from + i) % 251) return false;
    return true;
  }
};

TEST_F(FileMappingTest, MapsViewsAtGranularityOffsets) {
  OwnedHandle file(patternFile(GENERIC_READ));
  OwnedHandle mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  ASSERT_NE(0u, static_cast<HANDLE>(mapping));
  // 65536 + 4564 is exactly the end of the file, so 4565 bytes is one too many. Offset 4096 is
  // page-aligned and still refused, because an offset must be a multiple of 65536.
  const struct {
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  } cases[] = {
      {65536, 4564, ERROR_SUCCESS},  // offset 70000, length 100, as the file streams place it
      {0, 0, ERROR_SUCCESS},
      {65536, 0, ERROR_SUCCESS},
      {0, kFileSize, ERROR_SUCCESS},
      {65535, 100, ERROR_MAPPED_ALIGNMENT},
      {4096, 100, ERROR_MAPPED_ALIGNMENT},
      {65536, 4565, ERROR_ACCESS_DENIED},
      {131072, 1, ERROR_ACCESS_DENIED},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.offset << "+" << row.bytes);
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, row.offset, row.bytes);
    if (row.error != ERROR_SUCCESS) {
      EXPECT_EQ(nullptr, view);
      EXPECT_EQ(row.error, GetLastError());
      continue;
    }
    ASSERT_NE(nullptr, view);
    // A length of 0 maps the rest of the file, for example 70100 - 65536 = 4564 bytes.
    const DWORD length = row.bytes != 0 ? static_cast<DWORD>(row.bytes) : kFileSize - row.offset;
    EXPECT_TRUE(holdsPattern(view, row.offset, length));
    EXPECT_TRUE(UnmapViewOfFile(view));
  }
}

TEST_F(FileMappingTest, WritableViewsChangeTheFileAndOutliveTheirHandles) {
  OwnedHandle file(patternFile(kReadWrite));
  const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(0u, mapping);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 65536, 0));
  ASSERT_NE(nullptr, view);
  // The view itself keeps the mapped file usable, so both handles can go before the write.
  // release() takes the file handle away from its wrapper, which would otherwise close it a second
  // time.
  CloseHandle(mapping);
  CloseHandle(file.release());
  // The view starts at 65536, so position 4464 in it is file offset 70000, which is read back
  // below.
  std::memcpy(view + 4464, "written", 7);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_EQ("written", readFile(dir() / "media.asf").substr(70000, 7));
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(ERROR_INVALID_ADDRESS, GetLastError());
  char local = 0;
  EXPECT_FALSE(UnmapViewOfFile(&local));
  EXPECT_EQ(ERROR_INVALID_ADDRESS, GetLastError());
}

TEST_F(FileMappingTest, RefusesWhatTheFileDoesNotAllow) {
  OwnedHandle reader(patternFile(GENERIC_READ));
  OwnedHandle writer(open(dir() / "media.asf", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  OwnedHandle empty(open(dir() / "empty", kReadWrite, 0, CREATE_NEW));
  EXPECT_EQ(0u, CreateFileMappingA(reader, nullptr, PAGE_READWRITE, 0, 0, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ(0u, CreateFileMappingA(writer, nullptr, PAGE_READONLY, 0, 0, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  // A maximum size of 0 means the current file size, which is 0 here and leaves nothing to map.
  EXPECT_EQ(0u, CreateFileMappingA(empty, nullptr, PAGE_READONLY, 0, 0, nullptr));
  EXPECT_EQ(ERROR_FILE_INVALID, GetLastError());
  EXPECT_EQ(0u, CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  OwnedHandle mapping(CreateFileMappingA(reader, nullptr, PAGE_READONLY, 0, 0, nullptr));
  EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ(nullptr, MapViewOfFile(reader, FILE_MAP_READ, 0, 0, 0)) << "a file is not a mapping";
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  // A size beyond the end of the file extends the file as soon as the mapping is created.
  OwnedHandle grown(CreateFileMappingA(empty, nullptr, PAGE_READWRITE, 0, 8192, nullptr));
  EXPECT_NE(0u, static_cast<HANDLE>(grown));
  EXPECT_EQ(8192u, GetFileSize(empty, nullptr));
}

TEST_F(FileMappingTest, PagesAndSystemFigures) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(65536u, info.dwAllocationGranularity);
  EXPECT_EQ(4096u, info.dwPageSize);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  // 5000 bytes round up to two pages, 8192 bytes, so index 8191 is the last byte that may be
  // touched.
  auto* pages = static_cast<char*>(VirtualAlloc(nullptr, 5000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, pages);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pages) % 4096);
  EXPECT_EQ(0, pages[8191]) << "committed, zeroed, whole pages";
  pages[8191] = 1;
  // MEM_RELEASE takes a size of 0. The refused call leaves the block in place, so the next release
  // succeeds and the one after it finds nothing.
  EXPECT_FALSE(VirtualFree(pages, 8192, MEM_RELEASE));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_TRUE(VirtualFree(pages, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(pages, 0, MEM_RELEASE));
  EXPECT_EQ(ERROR_INVALID_ADDRESS, GetLastError());
  const struct {
    SIZE_T size;
    DWORD type, protect;
  } refused[] = {
      {0, MEM_COMMIT, PAGE_READWRITE}, {4096, MEM_RESERVE, PAGE_READWRITE}, {4096, MEM_COMMIT, PAGE_READONLY}};
  for (const auto& row : refused) {
    EXPECT_EQ(nullptr, VirtualAlloc(nullptr, row.size, row.type, row.protect));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
  }
}

}  // namespace
