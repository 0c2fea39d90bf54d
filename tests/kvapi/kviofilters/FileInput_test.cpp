// FileInput_test.cpp - the frame size check with its log line, the default operations over a
// real file, and the frame counters.
#include "kvapi/kviofilters/FileInput.h"

#include <gtest/gtest.h>

#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"
#include "tests/support/LogCapture.h"

namespace {

using frametest::FakeReader;
using frametest::ScratchDir;

// A FileInfo of stream 1 video, stream 2 PCM audio (chunk 320, 2-byte samples), stream 3 without
// descriptor.
FileInfo* threeStreams() {
  // The count comes first, because stream(n) gives access to records that setStreamCount creates.
  // Stream 3 keeps its null descriptor on purpose, as the case of a stream whose format is
  // unknown.
  auto* info = new FileInfo("clip.asf", false);
  info->setStreamCount(3);
  info->stream(1)->descriptor = StreamInfo::fromVideoInfo(352, 288, 0, 2500, 0);
  info->stream(2)->descriptor = StreamInfo::fromWaveFormat(8000, 16, 1, 320);
  return info;
}

// Each accepted size sits right at its limit, with the first refused size next to it. Video passes
// at 131072 bytes and fails at 131073. Audio passes at 672, which is 320 x 2 + 32, and fails at
// 673. Numbers outside 1 to 3 must be refused without touching a record.
TEST(FileInput, CheckFrameSizeTrustsOnlyFramesThatFitTheirStream) {
  FakeReader reader(new JFileSocket(), threeStreams(), false);
  const struct {
    int stream;
    uint32_t size;
    bool ok;
  } cases[] = {
      {1, 0, true},   {1, 131072, true}, {1, 131073, false},
      {2, 672, true}, {2, 673, false},   {3, 1, false},  // no descriptor
      {0, 1, false},  {4, 1, false},     {-1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stream=" << c.stream << " size=" << c.size);
    // A fresh capture per case keeps one case's log line from being counted in the next.
    ScopedLogCapture capture;
    EXPECT_EQ(c.ok, reader.checkFrameSize(c.stream, c.size));
    const auto lines = capture->lines();
    if (c.ok) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(11, lines[0].level);
    EXPECT_EQ("kvapi/kviofilters/FileInput", lines[0].file);
    EXPECT_EQ(151, lines[0].sourceLine);
    // Only the text through the first newline is compared. Without a newline, find gives npos,
    // npos + 1 wraps to 0, and the empty result fails the comparison.
    EXPECT_EQ("Invalid frame header in file clip.asf: stream number=" + std::to_string(c.stream) +
                  ", frame size=" + std::to_string(c.size) + " bytes\n",
              lines[0].line.substr(0, lines[0].line.find('\n') + 1));
  }
}

TEST(FileInput, DefaultsReadAndSkipTheFileAndDoNotSeek) {
  ScratchDir dir;
  std::vector<uint8_t> bytes(300);
  // Each byte holds its own offset modulo 256, so a value read back below offset 256 tells where
  // the read began.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  const std::string path = dir.write("data.bin", bytes);
  FakeReader reader(new JFileSocket(path.c_str(), 0, true), threeStreams(), false);
  EXPECT_TRUE(reader.looping());
  reader.setLoop(false);
  EXPECT_FALSE(reader.looping());
  EXPECT_TRUE(reader.isKeyFrame());
  uint64_t time = 5;
  uint32_t flags = 6;
  // Both default seeks return 0 and leave the outputs alone, which the preset 5 and 6 prove.
  EXPECT_EQ(0u, reader.seekToIndex(1, 0, &time, &flags, true));
  EXPECT_EQ(0u, reader.seekToTime(1, 0, &time, &flags, false));
  EXPECT_EQ(5u, time);
  EXPECT_EQ(6u, flags);

  uint8_t buffer[200] = {};
  EXPECT_EQ(10u, reader.read(buffer, 10));
  EXPECT_EQ(9, buffer[9]);
  // 10 bytes read plus 100 skipped put the next read at offset 110.
  reader.skip(100);
  EXPECT_EQ(100u, reader.read(buffer, 100));
  EXPECT_EQ(110, buffer[0]);
  EXPECT_EQ(90u, reader.read(buffer, 200));  // the end of the file cuts the read short
  EXPECT_EQ(210, buffer[0]);
  EXPECT_EQ(0u, reader.read(buffer, 1));
  reader.close();
  EXPECT_STREQ("clip.asf", reader.fileName());
}

TEST(FileInput, FrameCountersStartBeforeTheFirstFrame) {
  FakeReader reader(new JFileSocket(), threeStreams(), false);
  for (int stream : {1, 2, 3}) EXPECT_EQ(-1, reader.frameCounter(stream));
  // The counter goes from -1 to 0 to 1, so it holds the zero-based number of the latest frame.
  reader.countFrame(2);
  reader.countFrame(2);
  EXPECT_EQ(1, reader.frameCounter(2));
  EXPECT_EQ(-1, reader.frameCounter(0));
  EXPECT_EQ(-1, reader.frameCounter(4));
  // Without a FileInfo there are no counters, no name and no stream to check a size against, and
  // the calls must still answer.
  FakeReader bare(new JFileSocket(), nullptr, false);
  EXPECT_EQ(-1, bare.frameCounter(1));
  EXPECT_STREQ("", bare.fileName());
  EXPECT_FALSE(bare.checkFrameSize(1, 1));
}

}  // namespace
