/*
 * Exercises the in-memory IStream that CoCreateInstance supplies: writing, seeking, reading,
 * resizing and copying. The fixture holds one stream per test, and its helpers check the result
 * codes so that the tests can compare positions and texts directly. Reads and writes share one
 * position, so a test seeks back before it reads what it wrote.
 */
#include "platform/com/runtime/stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/runtime/activation.h"
#include "tests/platform/com/runtime/ComTest.h"

namespace {

class MemoryStreamTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_KvMemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IStream,
                                     reinterpret_cast<void**>(&stream)));
  }
  void TearDown() override {
    if (stream != nullptr) stream->Release();
    ComTest::TearDown();
  }

  ULONGLONG seek(LONGLONG move, DWORD origin, HRESULT expected = S_OK) {
    LARGE_INTEGER offset;
    offset.QuadPart = move;
    ULARGE_INTEGER position{};
    EXPECT_EQ(expected, stream->Seek(offset, origin, &position));
    return position.QuadPart;
  }
  // A short read still returns S_OK; cutting the string to the count shows how much data there
  // was.
  std::string read(ULONG size) {
    std::string bytes(size, '\0');
    ULONG count = 0;
    EXPECT_EQ(S_OK, stream->Read(bytes.data(), size, &count));
    bytes.resize(count);
    return bytes;
  }

  IStream* stream = nullptr;
};

TEST_F(MemoryStreamTest, WritesSeeksAndReads) {
  ASSERT_EQ(S_OK, stream->Write("hello world", 11, nullptr));
  EXPECT_EQ(6u, seek(6, STREAM_SEEK_SET));
  EXPECT_EQ("world", read(100)) << "a read stops at the end";
  EXPECT_EQ("", read(1));
  // The end is at 11, so this lands on 9, and one step further on 10.
  EXPECT_EQ(9u, seek(-2, STREAM_SEEK_END));
  EXPECT_EQ(10u, seek(1, STREAM_SEEK_CUR));
  seek(-1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION);
  seek(0, 7, STG_E_INVALIDFUNCTION);

  // Seeking beyond the end is allowed. The write at 13 makes the stream 14 bytes long, with zeros
  // at 11 and 12.
  EXPECT_EQ(13u, seek(13, STREAM_SEEK_SET));
  ASSERT_EQ(S_OK, stream->Write("!", 1, nullptr));
  seek(0, STREAM_SEEK_SET);
  EXPECT_EQ(std::string("hello world\0\0!", 14), read(100)) << "a gap is zero-filled";

  STATSTG stat;
  ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
  EXPECT_EQ(14u, stat.cbSize.QuadPart);
  EXPECT_EQ(STGTY_STREAM, stat.type);
  ULARGE_INTEGER size;
  size.QuadPart = 5;
  ASSERT_EQ(S_OK, stream->SetSize(size));
  seek(0, STREAM_SEEK_SET);
  EXPECT_EQ("hello", read(100));
}

TEST_F(MemoryStreamTest, CopiesFromItsPositionToAnotherStream) {
  IStream* target = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_KvMemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IStream,
                                   reinterpret_cast<void**>(&target)));
  stream->Write("0123456789", 10, nullptr);
  seek(2, STREAM_SEEK_SET);
  ULARGE_INTEGER size, read, written;
  size.QuadPart = 5;
  ASSERT_EQ(S_OK, stream->CopyTo(target, size, &read, &written));
  EXPECT_EQ(5u, read.QuadPart);
  EXPECT_EQ(5u, written.QuadPart);
  // The copy moved the source from 2 to 7, so three bytes remain.
  EXPECT_EQ("789", this->read(10));
  LARGE_INTEGER start{};
  // The copy left the target at its end, so it must be rewound before reading.
  target->Seek(start, STREAM_SEEK_SET, nullptr);
  char copied[8] = {};
  target->Read(copied, 8, nullptr);
  EXPECT_EQ(std::string("23456"), copied);
  target->Release();
}

}  // namespace
