// Tests of one recording: the decimation rule, a recorded stream read back from its file, the
// writer chosen by the format text, and the failures a start reports.
#include "kvactivexctrl/pictor/internal/recording/CRecording.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "common/KVErrorCodes.h"
#include "kvapi/kviofilters/FileInfo.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"
#include "tests/support/RecordedFrames.h"

namespace {

// Checks which frames a recording keeps and that they arrive in the file. `VideoSource` publishes
// numbered frames into a `JStream`, a `CRecording` started on that stream takes them as it wakes,
// and `framesIn` counts what the file holds. Because the recorder runs alongside the test, a test
// publishes at a steady pace, waits for the byte count and stops the recording before it reads the
// file. The decimation rule is a plain function, checked first by table and then used for a real
// recording.
TEST(RecordingDecimation, FollowsTheWantedRate) {
  const struct {
    double realFps;
    int32_t level;
    int32_t rate;
    int32_t lines;
    bool applies;
    uint32_t skip;
    bool setsFields;
    uint32_t fields;
  } cases[] = {
      {50, 0, 5000, 625, true, 0, false, 0}, {25, 0, 5000, 625, true, 0, true, 1},
      {25, 0, 5000, 525, true, 0, true, 2},  {10, 0, 5000, 625, true, 4, false, 0},
      {5, 0, 5000, 625, true, 4, true, 1},   {-5, 0, 5000, 625, true, 0, false, 0},
      {0, 0, 5000, 625, false, 0, false, 0}, {10, 1, 5000, 625, false, 0, false, 0},
  };
  // Rates are in hundredths, so 5000 is 50 frames per second. A wanted 25 is reached by keeping
  // one field, setting 1 for 625 lines and 2 for 525; 10 keeps one frame in five, so it skips 4; 5
  // does both. A rate of 0 or a level other than 0 leaves the rule unapplied.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fps " << c.realFps << " level " << c.level << " lines " << c.lines);
    const RecordingDecimation d = recordingDecimation(c.realFps, c.level, c.rate, c.lines);
    EXPECT_EQ(c.applies, d.applies);
    EXPECT_EQ(c.skip, d.skipCount);
    EXPECT_EQ(c.setsFields, d.setsFields);
    // The field setting is compared only where the rule sets one; in the other rows the 0 is a
    // filler.
    if (c.setsFields) {
      EXPECT_EQ(c.fields, d.fieldSetting);
    }
  }
}

// A video producer's stream of 720 x 576 frames at 25 per second.
struct VideoSource {
  VideoSource() : stream(4096, 64, false, 0, true) {
    // The stream must be described before a recording starts on it: a start checks the kind of
    // stream, as the audio case in the last test shows.
    stream.setStreamInfo(StreamInfo::fromVideoInfo(720, 576, kVideoFormatPalBghi, 2500, 0));
  }
  void publish(uint32_t number) {
    uint8_t* chunk = stream.getWriteBuffer();
    auto* header = reinterpret_cast<FrameHeader*>(chunk);
    header->setLength(64);
    header->setNumber(number);
    // The step of 40000 is a millionth-of-a-second count for 25 frames per second.
    header->timestamp = 1000000 + uint64_t{number} * 40000;
    // The fill must come before the two words are copied in, or it would overwrite the field mark
    // at the start of the payload.
    std::memset(header->payload(), static_cast<int>(number), 64);
    // Even frames carry one field mark and odd frames the other, so a recording that keeps one
    // field takes every second frame.
    const uint32_t field = number % 2 == 0 ? 0x40000000u : 0x41000000u;
    const uint32_t words[2] = {0xFFFFFFFFu, field};
    std::memcpy(header->payload(), words, sizeof words);
    stream.publish(1, field);
    // At a producer's pace: the recorder takes the newest frame when it wakes.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  JStream stream;
};

class CRecordingTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("pictor-rec-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string path(const char* name) const { return (folder / name).string(); }
  // Waits (bounded) until the recorder has taken `frames` video frames.
  static void waitForBytes(const CRecording& record, double bytes) {
    // Gives up after 200 waits of 10 ms, about two seconds, without reporting it; callers
    // therefore check `recordedBytes` themselves afterwards.
    for (int i = 0; i < 200 && record.recordedBytes() < bytes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::filesystem::path folder;
};

TEST_F(CRecordingTest, RecordsVideoIntoTheFileTheFormatNames) {
  for (const char* name : {"take.asf", "take.avi"}) {
    SCOPED_TRACE(name);
    VideoSource source;
    const std::string file = path(name);
    {
      CRecording record;
      ASSERT_EQ(KVERR_NOERROR,
                record.startVideo(7, &source.stream, RecordingDecimation{}, {file.c_str(), file.c_str(), 2, 65536}));
      EXPECT_EQ(7, record.getSourceId());
      EXPECT_EQ(2, record.recordingState());
      for (uint32_t n = 0; n < 10; ++n) source.publish(n);
      // Ten frames of 64 payload bytes make 640; the frame headers are not counted.
      waitForBytes(record, 640);
      EXPECT_EQ(640.0, record.recordedBytes());
      // A second start on a running record is refused and must not disturb it: the file still ends
      // up with ten frames.
      EXPECT_EQ(KVERR_ALREADYPLAYING,
                record.startVideo(7, &source.stream, RecordingDecimation{}, {file.c_str(), file.c_str(), 2, 65536}));
      EXPECT_EQ(KVERR_NOERROR, record.stop());
      // Once stopped, the record answers a further stop with an error and gives -1 as its byte
      // count, which sets an idle record apart from one that has recorded nothing yet.
      EXPECT_EQ(KVERR_NOTPLAYING, record.stop());
      EXPECT_EQ(-1.0, record.recordedBytes());
    }
    // Read only after the block has ended, when the recording is stopped and its object destroyed.
    EXPECT_EQ(10, framesIn(file));
  }
}

TEST_F(CRecordingTest, ThinsTheVideoAsDecided) {
  VideoSource source;
  const std::string file = path("half.asf");
  CRecording record;
  // Half the rate of a 625-line source: its first fields only.
  RecordingDecimation decimation = recordingDecimation(12.5, 0, 2500, 625);
  ASSERT_TRUE(decimation.setsFields);
  ASSERT_EQ(1u, decimation.fieldSetting);
  // A buffer size that is not a whole number of pages (1000 bytes) is rounded up.
  ASSERT_EQ(KVERR_NOERROR, record.startVideo(1, &source.stream, decimation, {file.c_str(), file.c_str(), 1, 1000}));
  for (uint32_t n = 0; n < 10; ++n) source.publish(n);
  waitForBytes(record, 5 * 64);
  // All ten frames have been published by now at the recorder's pace, so a recorder that ignored
  // the field setting would have counted more than these 320 bytes.
  EXPECT_EQ(5 * 64.0, record.recordedBytes());
  record.stop();
  EXPECT_EQ(5, framesIn(file));
}

TEST_F(CRecordingTest, FailedStartsLeaveTheRecordIdle) {
  VideoSource source;
  JStream audio(4096, 8, false, 0, true);
  audio.setStreamInfo(StreamInfo::fromWaveFormat(8000, 16, 1, 400));
  const std::string file = path("take.asf");
  const std::string missing = (folder / "no" / "such" / "take.asf").string();
  // The format text chooses the writer, not the file name: the first case fails on an empty format
  // although its file name ends in `.asf`.
  const struct {
    const char* what;
    const char* fileName;
    const char* format;
    bool audioOnVideo;
    int32_t expected;
  } cases[] = {
      {"no writer for the format", file.c_str(), "", false, KVERR_UNKNOWNERROR},
      {"a folder that does not exist", missing.c_str(), "x.asf", false, KVERR_PATHNOTFOUND},
      {"an audio stream given as video", file.c_str(), "x.asf", true, KVERR_UNKNOWNERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new record, so the idle values checked below cannot come from an earlier
    // failure.
    CRecording record;
    JStream* stream = c.audioOnVideo ? &audio : &source.stream;
    EXPECT_EQ(c.expected, record.startVideo(3, stream, RecordingDecimation{}, {c.fileName, c.format, 1, 4096}));
    EXPECT_FALSE(record.isRecording());
    // A failed start must take back what it had set: the source id passed in was 3, and -1 and
    // state 0 are what an idle record reports.
    EXPECT_EQ(-1, record.getSourceId());
    EXPECT_EQ(0, record.recordingState());
  }
}

}  // namespace
