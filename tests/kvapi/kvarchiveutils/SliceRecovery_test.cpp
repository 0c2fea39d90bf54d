// Tests of the timing check and the repair-and-rename of slice files, over real MP3 files.
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "Mp3Slices.h"
#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "kvapi/kvarchiveutils/Slice.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace archive_test;

// Runs recoverFile over MP3 files written frame by frame with known times, so the expected first
// time, last time and name can be worked out. Recovery reads a file's information through the
// FileInfo cache, which therefore has to exist for the whole test, renames the file after its
// content and returns the information, which the caller releases. The remaining tests cover files
// that cannot be read, the timing rule that decides on repair, and a slice's own probe.
class SliceRecovery : public testing::Test {
 protected:
  TempFolder dir;
  ScopedFileInfoCache cache;
  ScopedLogCapture capture;
  const JTime start = utc(2006, 10, 3, 12);
};

TEST_F(SliceRecovery, RenamesAFileAfterItsContentAndKeepsAWellNamedOne) {
  writeMp3(dir.host("recording.mp3").string(), start, 10);
  const uint64_t bytes = std::filesystem::file_size(dir.host("recording.mp3"));
  JTime first, last;
  uint64_t size = 0;
  FileInfo* info = ArchiveUnit::recoverFile(dir.file("recording.mp3"), &first, &last, &size, nullptr, JTime(0));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(start.value, first.value);
  // The last time is the stamp of the tenth frame, not its end: 9 * 26122 = 235098 microseconds
  // after the start.
  EXPECT_EQ(start.value + 9 * kMp3FrameMicroseconds, last.value);
  EXPECT_EQ(bytes, size);
  const std::string name = ArchiveUnit::computeFileName(".mp3", first, last, size);
  // The returned information already carries the new name, so callers must use it instead of the
  // path they passed in.
  EXPECT_EQ(dir.file(name), info->fileName());
  EXPECT_TRUE(std::filesystem::exists(dir.host(name)));
  EXPECT_FALSE(std::filesystem::exists(dir.host("recording.mp3")));
  EXPECT_EQ(1u, capture
                    ->linesContaining("File has been renamed according to its content (old: " +
                                      dir.file("recording.mp3") + "  new: " + dir.file(name) + ")")
                    .size());
  info->release();

  // Named after its content already: not moved, nothing logged.
  info = ArchiveUnit::recoverFile(dir.file(name), nullptr, nullptr, nullptr, nullptr, JTime(0));
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(dir.file(name), info->fileName());
  EXPECT_EQ(1u, capture->linesContaining("File has been renamed").size());
  info->release();
}

TEST_F(SliceRecovery, ASingleFrameFileEndsOneMicrosecondAfterItStarts) {
  writeMp3(dir.host("one.mp3").string(), start, 1);
  JTime first, last;
  FileInfo* info = ArchiveUnit::recoverFile(dir.file("one.mp3"), &first, &last, nullptr, nullptr, JTime(0));
  ASSERT_NE(nullptr, info);
  // With one frame the first and last stamps are equal; the end is moved by 1 so that the span is
  // not empty.
  EXPECT_EQ(start.value + 1, last.value);
  info->release();
}

TEST_F(SliceRecovery, UnreadableFilesGiveNoneWithTheReason) {
  writeText(dir.host("notes.txt"), "not a media file");
  const struct {
    std::string path;
    std::string logged;
  } cases[] = {
      {dir.file("notes.txt"), "Could not retrieve the file information from cache for " + dir.file("notes.txt")},
      {dir.file("missing.mp3"),
       "Could not retrieve the file information from cache for " + dir.file("missing.mp3") + ": "},
  };
  // Neither case raises an error: the result is null and the reason is only in the log. The text
  // file is also still in place under its old name afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(nullptr, ArchiveUnit::recoverFile(c.path, nullptr, nullptr, nullptr, nullptr, JTime(0)));
    EXPECT_EQ(1u, capture->linesContaining(c.logged).size());
  }
  EXPECT_TRUE(std::filesystem::exists(dir.host("notes.txt")));
  EXPECT_FALSE(ArchiveUnit::needsRepair(nullptr));
}

TEST_F(SliceRecovery, NeedsRepairChecksEveryStreamsTimes) {
  FileInfo info("x", false);
  // The stream entries are filled in by hand below, so their count has to be set first; no file is
  // opened.
  info.setStreamCount(1);
  // A time of 0 or UINT64_MAX counts as not set and calls for repair, and so does a last time
  // before the first (20, 10). Equal times (10, 10) are fine. A file still marked as indexing
  // needs repair even with good times (10, 20).
  const struct {
    uint64_t first, last;
    bool indexing;
    bool needs;
  } cases[] = {
      {10, 20, false, false},        {0, 20, false, true},  {10, 0, false, true},   {UINT64_MAX, 20, false, true},
      {10, UINT64_MAX, false, true}, {20, 10, false, true}, {10, 10, false, false}, {10, 20, true, true},
  };
  for (const auto& c : cases) {
    info.streams[0].firstTime = JTime(c.first);
    info.streams[0].lastTime = JTime(c.last);
    info.indexing = c.indexing;
    EXPECT_EQ(c.needs, ArchiveUnit::needsRepair(&info)) << c.first << "," << c.last << " " << c.indexing;
  }
}

TEST_F(SliceRecovery, SliceProbeSwallowsErrors) {
  const Slice slice(TimeSpan(start, start), dir.file("missing.mp3"), 5);
  // An error that escaped here would fail the test. It has to show up as a log line of level 10
  // instead.
  slice.probeFileInfo();
  bool caught = false;
  for (const LoggedLine& line : capture->lines()) caught |= line.level == 10;
  EXPECT_TRUE(caught);
  const Slice copy = slice;
  EXPECT_EQ(dir.file("missing.mp3"), copy.getPath());
  EXPECT_EQ("???", Slice().getPath());
}

}  // namespace
