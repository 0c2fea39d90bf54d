// Tests of ASFFileInfo::repair over files that a crash left: data size 0, no index, the last
// record cut short.
#include <gtest/gtest.h>

#include <memory>

#include "kvapi/kviofilters/ASFIO/ASFByteWriter.h"
#include "kvapi/kviofilters/ASFIO/ASFFileInfo.h"
#include "kvapi/kviofilters/RepairListener.h"
#include "tests/support/ASFTestFiles.h"

using namespace asftest;

namespace {

// Keeps every progress text in order of arrival, so a test can compare the whole sequence and not
// just the number of calls.
class CountingListener : public RepairListener {
 public:
  void progress(const char* text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

class ASFRepair : public ::testing::Test {
 protected:
  // Records `videoFrames` + `audioFrames`, then leaves the file as a crash would, the last
  // record `cut` bytes short.
  void SetUp() override { path = dir.file("crashed.asf"); }
  // Leaves the unfinished file at `path` and fills `frames` and `dataStart` for the checks that
  // follow. `cut` must not exceed the file length, because the subtraction below is unsigned and
  // would wrap.
  void crash(int videoFrames, int audioFrames, size_t cut) {
    frames = script(videoFrames, audioFrames);
    ASFOutput* writer = startRecording(new JFileSocket(path.c_str(), 2, true), "crashed");
    writeFrames(*writer, frames);
    // The bytes are taken before the writer is deleted. Deleting it completes the file, and a
    // snapshot made afterwards would no longer look like a crash.
    std::vector<uint8_t> bytes = readBytes(path);
    delete writer;
    {
      // The probe reads the completed file to learn where the records start. It has its own scope
      // so that the socket is closed before the file is overwritten.
      JFileSocket probe(path.c_str(), 0, true);
      ASFFileInfo layout(&probe, 0u, "");
      dataStart = layout.dataStart;
    }
    bytes.resize(bytes.size() - cut);
    writeBytes(path, bytes);
  }
  // The socket lives only for this call, so the returned object outlives it and gets the path as
  // well. The caller ends its use with release().
  ASFFileInfo* infoOf() {
    JFileSocket socket(path.c_str(), 0, true);
    return new ASFFileInfo(&socket, 0u, path.c_str(), false);
  }

  ScratchDir dir;
  std::string path;
  std::vector<Frame> frames;
  uint64_t dataStart = 0;
};

}  // namespace

TEST_F(ASFRepair, RebuildsIndexAndSizesAndWritesThemBack) {
  crash(70, 70, 5);
  CountingListener listener;
  {
    ASFFileInfo* info = infoOf();
    // The flags read 3 while the recording is unfinished and 2 after the repaired file is
    // reopened, so bit 0 marks the unfinished state.
    EXPECT_EQ(3u, info->header->fileProperties.flags);
    EXPECT_TRUE(info->indexWhileReading);
    info->repair(true, &listener, JTime::kMax);
    // 140 frames, the last one cut and dropped: 139, so two progress steps of 51 frames.
    EXPECT_EQ(69u, info->streams[1].frameCount);
    EXPECT_EQ(70u, info->streams[0].frameCount);
    EXPECT_EQ((std::vector<std::string>{".", ".."}), listener.texts);
    info->release();
  }
  // Reopened: closed properly, its index stored, the cut record gone.
  ASFInput reader(new JFileSocket(path.c_str(), 0, false), 0u);
  reader.setLoop(false);
  ASFFileInfo* info = static_cast<ASFFileInfo*>(reader.getFileInfo());
  EXPECT_FALSE(info->indexWhileReading);
  EXPECT_EQ(2u, info->header->fileProperties.flags);
  EXPECT_EQ(139u, info->header->fileProperties.totalFrames);
  EXPECT_EQ(70u, info->streams[0].frameCount);
  EXPECT_EQ(69u, info->streams[1].frameCount);
  uint64_t records = 0;
  // Each record takes 32 bytes besides its frame data. The bound `i + 1` leaves out the last
  // frame, whose record was cut.
  for (size_t i = 0; i + 1 < frames.size(); ++i) records += frames[i].size + 32;
  EXPECT_EQ(records, info->dataSize);
  // After the records come two indexes, one per stream, each with 24 bytes of its own and 16 bytes
  // per frame: 48 + 139 * 16 = 2272 bytes.
  EXPECT_EQ(dataStart + records + 2 * 24 + 139 * 16, std::filesystem::file_size(path));
  std::vector<ReadFrame> got;
  EXPECT_EQ(-2, readAll(reader, got));
  ASSERT_EQ(139u, got.size());
  EXPECT_EQ(frames[138].time, got[138].time);
  uint64_t time = 0;
  // The script alternates the two streams, so video frame 40 is entry 80 of `frames`.
  EXPECT_EQ(frames[2 * 40].size, reader.seekToTime(1, kStart + 40 * kFrameMicros, &time, nullptr, false));
  EXPECT_EQ(kStart + 40 * kFrameMicros, time);
  EXPECT_EQ(kStart + 69 * kFrameMicros, info->streams[0].lastTime.value);
}

TEST_F(ASFRepair, StartTimeRestartsEveryStreamsTimes) {
  crash(10, 10, 0);
  // One hour later in microseconds, far enough from the recorded times that an entry left
  // unchanged would show.
  const uint64_t newStart = kStart + 3600000000ull;
  {
    ASFFileInfo* info = infoOf();
    info->repair(false, nullptr, JTime(newStart));
    // Without write-back the file stays as it was, but the FileInfo is rebuilt.
    for (int s = 0; s < 2; ++s) {
      SCOPED_TRACE(s);
      const StreamRecord& record = info->streams[s];
      ASSERT_NE(nullptr, record.index);
      // Nothing was cut here, yet the second stream is expected to end with 9 of its 10 frames.
      ASSERT_EQ(s == 0 ? 10u : 9u, record.frameCount);
      for (uint32_t n = 0; n < record.frameCount; ++n)
        EXPECT_EQ(newStart + n * kFrameMicros, record.timedEntries()[n].time) << n;
    }
    info->release();
  }
  // A fresh object reads the headers from disk again, which shows that the repair above changed
  // memory only.
  ASFFileInfo* again = infoOf();
  EXPECT_EQ(3u, again->header->fileProperties.flags);
  again->release();
}

TEST_F(ASFRepair, ClosedFileNeedsNoFix) {
  frames = script(5, 5);
  record(path, frames);
  // The whole file is compared byte for byte, so even a rewrite of one header field would fail the
  // test.
  const std::vector<uint8_t> before = readBytes(path);
  ASFFileInfo* info = infoOf();
  info->repair(true, nullptr, JTime::kMax);
  info->release();
  EXPECT_EQ(before, readBytes(path));
}
