// Tests of the read-ahead block: the same bytes and counts as reading the socket itself, for
// reads and skips that cross block boundaries and the end of the file, a file that grows while
// it is read, and reads after the reader's close.
#include "kvapi/kviofilters/FileReadAhead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/AVIIO/AVIInput.h"
#include "kvapi/kviofilters/AVIIO/AVIOutput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace {

using frametest::ScratchDir;

// What the readers did before the block: seek, then socket reads until the count or the end.
uint32_t socketRead(JFileSocket& socket, uint64_t position, uint8_t* buffer, uint32_t size) {
  socket.seek64(static_cast<int64_t>(position), 0);
  uint32_t done = 0;
  while (done < size) {
    const int32_t got = socket.read(buffer + done, static_cast<int32_t>(size - done));
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

void append(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FileReadAhead, ReadsWhatTheSocketReadsAcrossBlocksAndTheEnd) {
  ScratchDir dir;
  std::mt19937 random(7);
  std::vector<uint8_t> content(20000);
  for (uint8_t& b : content) b = static_cast<uint8_t>(random());
  const std::string path = dir.write("data", content);
  JFileSocket plain(path.c_str(), 0, true);
  for (const uint32_t block : {1u, 7u, 512u, 4096u, 19999u, 20000u, 65536u}) {
    SCOPED_TRACE(block);
    JFileSocket socket(path.c_str(), 0, true);
    FileReadAhead ahead(socket, block);
    uint64_t position = 0;
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      switch (random() % 4) {
        case 0:  // a seek anywhere, past the end too
          position = random() % (content.size() + 100);
          ahead.seek(position);
          break;
        case 1: {  // a skip
          const uint32_t count = random() % (2 * block + 50);
          position += count;
          ahead.skip(count);
          break;
        }
        default: {  // a read of a head, a payload or more than a block
          const uint32_t size = random() % 3 == 0 ? random() % 16 : random() % (3 * block + 100);
          std::vector<uint8_t> expected(size), got(size);
          const uint32_t want = socketRead(plain, position, expected.data(), size);
          ASSERT_EQ(want, ahead.read(got.data(), size));
          ASSERT_EQ(expected, got);
          position += want;
        }
      }
      ASSERT_EQ(position, ahead.position());
    }
  }
}

TEST(FileReadAhead, ReadsBytesAppendedAfterAShortBlock) {
  ScratchDir dir;
  const std::string path = dir.write("growing", {1, 2, 3});
  JFileSocket socket(path.c_str(), 0, true);
  FileReadAhead ahead(socket, 64);
  uint8_t bytes[8] = {};
  ASSERT_EQ(2u, ahead.read(bytes, 2));
  ASSERT_EQ(1u, ahead.read(bytes, 8));  // the end of the file so far
  EXPECT_EQ(3, bytes[0]);
  append(path, {4, 5, 6, 7});
  ASSERT_EQ(4u, ahead.read(bytes, 8));
  EXPECT_EQ((std::vector<uint8_t>{4, 5, 6, 7}), std::vector<uint8_t>(bytes, bytes + 4));
  ahead.seek(1);
  ASSERT_EQ(6u, ahead.read(bytes, 8));
  EXPECT_EQ((std::vector<uint8_t>{2, 3, 4, 5, 6, 7}), std::vector<uint8_t>(bytes, bytes + 6));
}

TEST(FileReadAhead, ReaderReadsNothingFromTheBlockAfterClose) {
  ScratchDir dir;
  const std::string path = (dir.path / "clip.avi").string();
  {
    AVIOutput out(new JFileSocket(path.c_str(), 2, false), "clip");
    out.addStream(StreamInfo::fromVideoInfo(352, 288, kVideoFormatPalBghi, 2500, 0));
    out.begin(nullptr);
    const std::vector<uint8_t> frame(100, 9);
    for (int n = 0; n < 3; ++n) out.writeSample(1, 100, frame.data(), n * 40, 40, true, n * 40000ull, 0);
  }
  std::unique_ptr<AVIInput> in(frametest::openByContent<AVIInput>(path));
  const frametest::Frame first = frametest::nextFrame(*in);
  ASSERT_EQ(0, first.result);
  in->close();
  uint8_t payload[100];
  EXPECT_NE("", frametest::errorText([&] { in->read(payload, sizeof payload); }));
}

}  // namespace
