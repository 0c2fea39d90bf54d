// FileInfo_test.cpp - index appends and their growth, allocation failure, the stream queries,
// attributes text, extensions, the reader count and deletion when idle, and the cache functions.
#include "kvapi/kviofilters/FileInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "kvapi/kviofilters/FileInfo_test_hooks.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace {

using frametest::errorText;
using frametest::FakeReader;
using frametest::ScratchDir;
using frametest::TrackedInfo;

// Every index allocation, in order; the n-th call fails when n is `failAt`.
std::vector<size_t> allocations;
// Calls are counted from 1, because each size is recorded before the comparison, so 0 matches no
// call and every allocation goes through to realloc.
size_t failAt = 0;

// The size is recorded before the failure is decided, so a refused attempt shows up in the list
// too. Returning null without calling realloc leaves the old block allocated, as a real realloc
// failure would, and the caller still has to free it.
void* countingRealloc(void* block, size_t size) {
  allocations.push_back(size);
  if (allocations.size() == failAt) return nullptr;
  return std::realloc(block, size);
}

// Gives each test two streams with different index kinds, 1 for positions and 2 for timed entries,
// and routes index allocations through the counting hook. The hook and its counters are shared by
// the whole process, so SetUp clears the counters and TearDown removes the hook; otherwise later
// tests would go on adding to this list.
class FileInfoIndex : public testing::Test {
 protected:
  void SetUp() override {
    allocations.clear();
    failAt = 0;
    setIndexReallocForTest(countingRealloc);
    info.setStreamCount(2);
    info.stream(1)->indexKind = StreamRecord::kIndexPosition;
    info.stream(2)->indexKind = StreamRecord::kIndexTimed;
  }
  void TearDown() override { setIndexReallocForTest(nullptr); }

  FileInfo info{"indexed", true};
};

TEST_F(FileInfoIndex, BlocksGrowOneEntryBeforeTheyAreFull) {
  const uint32_t frames = 8193;
  for (uint32_t i = 0; i < frames; ++i) {
    // The key frame bit and the position share one stored value, so the check below compares them
    // combined: frame 5 is expected as the bit | 50, frame 6 as plain 60.
    info.addPositionEntry(1, i, (i % 5 == 0 ? StreamRecord::kKeyFrameBit : 0) | (i * 10));
    info.addTimedEntry(2, i, i * 20, 1000 + i * 40);
  }
  // Position and timed blocks interleave: 1024, 2048, 4096, 8192 and 16384 entries each.
  const std::vector<size_t> expected = {8192, 16384, 16384, 32768, 32768, 65536, 65536, 131072, 131072, 262144};
  // A position entry takes 8 bytes and a timed entry 16, so the first pair is 1024 * 8 = 8192 and
  // 1024 * 16 = 16384. The order counts as well: both streams grow in the same round of the loop,
  // stream 1 first.
  EXPECT_EQ(expected, allocations);
  ASSERT_EQ(frames, info.stream(1)->frameCount);
  ASSERT_EQ(frames, info.stream(2)->frameCount);
  // Samples the entries around the first growth, the last places of some later blocks and the last
  // frame written, so entries lost or shifted when a block is moved would show.
  for (uint32_t i : {0u, 1022u, 1023u, 1024u, 2047u, 4095u, 8192u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ((i % 5 == 0 ? StreamRecord::kKeyFrameBit : 0) | (i * 10), info.stream(1)->positions()[i]);
    EXPECT_EQ(i * 20, info.stream(2)->timedEntries()[i].position);
    EXPECT_EQ(1000 + i * 40, info.stream(2)->timedEntries()[i].time);
  }
}

TEST_F(FileInfoIndex, AppendsOutOfOrderOfAnotherKindOrWhileOffAreIgnored) {
  // After this append stream 1 expects frame 1 next. Frame 2 is then ahead and frame 0 a repeat,
  // while the timed append below uses the right number, 1, and can be ignored only for its kind.
  info.addPositionEntry(1, 0, 10);
  const struct {
    const char* what;
    void (*append)(FileInfo&);
  } ignored[] = {
      {"frame ahead", [](FileInfo& f) { f.addPositionEntry(1, 2, 30); }},
      {"frame again", [](FileInfo& f) { f.addPositionEntry(1, 0, 30); }},
      {"timed into positions", [](FileInfo& f) { f.addTimedEntry(1, 1, 30, 5); }},
      {"position into timed", [](FileInfo& f) { f.addPositionEntry(2, 0, 30); }},
      {"stream 0", [](FileInfo& f) { f.addPositionEntry(0, 0, 30); }},
      {"stream 3", [](FileInfo& f) { f.addTimedEntry(3, 0, 30, 5); }},
  };
  // The cases share one info without a reset. That works because an ignored append changes neither
  // count; one that got through would make the cases after it fail too.
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.what);
    c.append(info);
    EXPECT_EQ(1u, info.stream(1)->frameCount);
    EXPECT_EQ(0u, info.stream(2)->frameCount);
  }
  info.stopIndexing();
  info.addPositionEntry(1, 1, 20);
  EXPECT_EQ(1u, info.stream(1)->frameCount);
  // The append ignored above did not advance the count, so the same frame number, 1, is still the
  // next one and is accepted now.
  info.indexWhileReading = true;  // a reader filling the index on its own
  info.addPositionEntry(1, 1, 20);
  EXPECT_EQ(2u, info.stream(1)->frameCount);
  EXPECT_EQ(20u, info.stream(1)->positions()[1]);
}

TEST_F(FileInfoIndex, FailedGrowthDropsTheIndexButCountsGoOn) {
  failAt = 2;  // the growth at frame count 1023 of stream 1
  for (uint32_t i = 0; i < 1500; ++i) info.addPositionEntry(1, i, i);
  EXPECT_EQ(nullptr, info.stream(1)->index);
  EXPECT_EQ(1500u, info.stream(1)->frameCount);
  EXPECT_EQ(2u, allocations.size());  // no further attempts
  // Frame 3 was stored before the growth failed, yet it can't be found any more: the failure drops
  // the whole index, not just the frames after it.
  uint32_t frame = 3;
  EXPECT_EQ("time index not available", errorText([&] { info.stream(1)->seekByFrame(frame, false); }));

  // Two calls are already recorded, so the next one is the third. Only that call fails: if the
  // second append tried again, it would get a block and the null check below would fail.
  failAt = 3;  // the first block of stream 2
  info.addTimedEntry(2, 0, 0, 0);
  info.addTimedEntry(2, 1, 0, 40);
  EXPECT_EQ(nullptr, info.stream(2)->index);
  EXPECT_EQ(2u, info.stream(2)->frameCount);
}

StreamInfo* video(int32_t width, int32_t height) { return StreamInfo::fromVideoInfo(width, height, 0, 2500, 0); }
StreamInfo* audio() { return StreamInfo::fromWaveFormat(8000, 16, 1, 320); }

TEST(FileInfo, StreamQueriesFollowTheAudioAndVideoNumbers) {
  FileInfo info("streams.asf", false);
  // The 7s are markers: without a video stream videoSize returns null and must leave the width as
  // it was, not set it to 0.
  uint32_t width = 7, height = 7;
  EXPECT_EQ(nullptr, info.videoSize(&width, &height));
  EXPECT_EQ(7u, width);
  EXPECT_EQ(nullptr, info.videoFormat());
  EXPECT_EQ(nullptr, info.audioFormat());
  EXPECT_EQ(0u, info.videoFrameCount());

  // Stream numbers start at 1, so stream(1) is streams[0], and both 0 and 4 are out of range here.
  // Audio and video sit at 2 and 3, so a query that ignored audioStream or videoStream and took
  // the first stream would be noticed.
  info.setStreamCount(3);
  info.stream(2)->descriptor = audio();
  info.stream(2)->frameCount = 11;
  info.stream(3)->descriptor = video(352, 288);
  info.stream(3)->frameCount = 22;
  info.audioStream = 2;
  info.videoStream = 3;
  EXPECT_EQ(nullptr, info.stream(0));
  EXPECT_EQ(&info.streams[0], info.stream(1));
  EXPECT_EQ(nullptr, info.stream(4));
  EXPECT_EQ(11u, info.audioFrameCount());
  EXPECT_EQ(22u, info.videoFrameCount());
  EXPECT_EQ(&info.stream(3)->descriptor->video, info.videoFormat());
  EXPECT_EQ(&info.stream(2)->descriptor->audio, info.audioFormat());
  EXPECT_EQ(&info.stream(3)->descriptor->video.bmi, info.videoSize(&width, &height));
  EXPECT_EQ(352u, width);
  EXPECT_EQ(288u, height);
  EXPECT_STREQ("streams.asf", info.fileName());
}

TEST(FileInfo, ExtensionFollowsTheKind) {
  const struct {
    uint32_t kind;
    const char* lower;
    const char* upper;
  } cases[] = {{FileInfo::kKindRiff, "avi", "AVI"},
               {FileInfo::kKindAsf, "asf", "ASF"},
               {FileInfo::kKindPublishedAsf, "asf", "ASF"},
               {FileInfo::kKindWave, nullptr, nullptr},
               {0x0000E0FF, nullptr, nullptr},
               {0, nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    FileInfo info("x", false);
    info.kind = c.kind;
    // Kinds without an extension must give null, not an empty string, so this is checked before
    // the text.
    EXPECT_EQ(c.lower == nullptr, info.extension(true) == nullptr);
    if (c.lower) {
      EXPECT_STREQ(c.lower, info.extension(true));
      EXPECT_STREQ(c.upper, info.extension(false));
    }
  }
}

TEST(FileInfo, AttributesText) {
  FileInfo info("x", false);
  // The text starts non-empty to show that attributesText appends to it. The separator goes
  // between the items only, with none after the "[" or at the end.
  std::string text = "[";
  FileInfo::attributesText(&info.attributes, text, ", ");
  EXPECT_EQ("[allowRecording=1, original=1, crc=0, scrambling=-1", text);
  const FileAttributes other{0, 0, 1, 0, 123456};
  text.clear();
  FileInfo::attributesText(&other, text, "&");
  EXPECT_EQ("allowRecording=0&original=0&crc=1&scrambling=123456", text);
}

TEST(FileInfo, BaseKindHasNoRepairAndNoReader) {
  FileInfo info("x", false);
  int line = 0;
  std::string file;
  // The error carries a source line and a path without extension, and errorText hands both back.
  // They are compared as fixed values, so they are part of the expected behaviour.
  EXPECT_EQ("unimplemented", errorText([&] { info.repair(true, nullptr, JTime()); }, &line, &file));
  EXPECT_EQ(373, line);
  EXPECT_EQ("kvapi/kviofilters/FileInfo", file);
  EXPECT_EQ(nullptr, info.openInput());
}

// A reader sharing `info`, as openInput of a file kind builds it.
FakeReader* openShared(FileInfo* info) {
  // The use is counted before the reader exists, because the reader gives it back when it is
  // deleted, and even when its constructor throws. Without this call the count would be one too
  // low. The true passed below marks the info as shared; with false the reader deletes it itself.
  info->addReader();
  return new FakeReader(new JFileSocket(), info, true);
}

TEST(FileInfoReaders, UncachedInfoGoesWithItsLastReaderOnceReleased) {
  bool deleted = false;
  auto* info = new TrackedInfo("shared", &deleted);
  FakeReader* first = openShared(info);
  FakeReader* second = openShared(info);
  EXPECT_EQ(2, info->readers());
  info->release();  // readers left: only marked
  EXPECT_FALSE(deleted);
  delete first;
  EXPECT_FALSE(deleted);
  EXPECT_EQ(1, info->readers());
  delete second;
  EXPECT_TRUE(deleted);
}

TEST(FileInfoReaders, UncachedInfoStaysWhenNotReleased) {
  bool deleted = false;
  auto* info = new TrackedInfo("kept", &deleted);
  // The count goes from 0 to 1 and back to 0, but reaching 0 deletes an uncached info only if
  // release has been called before.
  delete openShared(info);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(0, info->readers());
  info->release();  // no readers: at once
  EXPECT_TRUE(deleted);
}

TEST(FileInfoReaders, ReaderThatFailsToBuildGivesItsShareBack) {
  bool deleted = false;
  auto* info = new TrackedInfo("failing", &deleted);
  info->addReader();
  // The last argument makes the constructor throw after the use was counted, so the count must
  // fall from 1 to 0 with no reader left to delete. Were it stuck at 1, the release below would
  // only mark the info.
  EXPECT_EQ("fake reader refused", errorText([&] { new FakeReader(new JFileSocket(), info, true, true); }));
  EXPECT_EQ(0, info->readers());
  info->release();
  EXPECT_TRUE(deleted);
}

TEST(FileInfoReaders, OwnedInfoIsDeletedWithItsReader) {
  bool deleted = false;
  // No addReader here: the info belongs to this one reader. The flag lives outside the info, so it
  // can still be read after the deletion.
  delete new FakeReader(new JFileSocket(), new TrackedInfo("own", &deleted), false);
  EXPECT_TRUE(deleted);
}

TEST(FileInfoReaders, CachedInfoGoesBackToItsCacheWithEachReader) {
  bool deleted = false;
  // The uses run as follows: insert 1, reader 2, release 1, lookup 2, release 1, reader deleted 0.
  // With capacity 0 the info is deleted the moment it falls idle, so any use miscounted on the way
  // shows in the flag.
  JCache cache(0);  // nothing idle is kept
  auto* info = new TrackedInfo("cached", &deleted);
  cache.insert(info);  // the caller's use
  FakeReader* reader = openShared(info);
  info->release();  // the caller is done; the reader's use keeps it
  EXPECT_FALSE(deleted);
  EXPECT_EQ(info, cache.lookup("cached"));
  info->release();
  delete reader;  // last use: capacity 0 deletes it
  EXPECT_TRUE(deleted);
  EXPECT_EQ(nullptr, cache.lookup("cached"));
}

class FileInfoCache : public testing::Test {
 protected:
  void TearDown() override { FileInfo::destroyCache(); }
  ScratchDir dir;
};

TEST_F(FileInfoCache, FunctionsNeedTheCache) {
  // TearDown relies on this too, as it runs whether or not a test has made a cache.
  FileInfo::destroyCache();  // none: nothing happens
  FileInfo info("x", false);
  // The order of the cases matters: the last one leaves a cache behind, and with it get and
  // uncache would no longer raise the error expected of them.
  const struct {
    const char* what;
    // A std::function, not a plain function pointer, because the uncache case captures the local
    // info.
    std::function<void()> call;
    const char* text;
    int line;
  } cases[] = {
      {"get", [] { FileInfo::get("nothing"); }, "FileInfo cache not initialized", 60},
      {"uncache", [&] { FileInfo::uncache(&info, false); }, "FileInfo cache not initialized", 84},
      {"initCache twice",
       [] {
         FileInfo::initCache(2);
         FileInfo::initCache(2);
       },
       "File info cache already initialized", 49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int line = 0;
    std::string file;
    EXPECT_EQ(c.text, errorText(c.call, &line, &file));
    EXPECT_EQ(c.line, line);
    EXPECT_EQ("kvapi/kviofilters/FileInfo", file);
  }
}

TEST_F(FileInfoCache, UnknownContentIsNotCachedAndMissingFilesRaise) {
  FileInfo::initCache(4);
  const std::string garbage = dir.write("garbage.bin", {'G', 'A', 'R', 'B', 'A', 'G', 'E', '!'});
  // A single 0xFF could begin an MPEG frame sync, but the file ends before the second byte that
  // would decide it.
  const std::string tiny = dir.write("tiny.bin", {0xFF});
  const std::string empty = dir.write("empty.bin", {});
  for (const std::string& path : {garbage, tiny, empty}) EXPECT_EQ(nullptr, FileInfo::get(path.c_str())) << path;
  const std::string missing = (dir.path / "missing.asf").string();
  // Errors are thrown as pointers and the catcher deletes them. The test catches by hand because
  // it needs the dynamic type: a missing file raises a JSysError, while content of no known kind
  // just gives null.
  JError* raised = nullptr;
  try {
    FileInfo::get(missing.c_str());
  } catch (JError* error) {
    raised = error;
  }
  ASSERT_NE(nullptr, raised);
  EXPECT_NE(nullptr, dynamic_cast<JSysError*>(raised));
  delete raised;
}

}  // namespace
