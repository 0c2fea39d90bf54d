// Tests of the archive unit over folders made in the test: the slice map, recorded spans with
// their gaps, expiry by date and by space, opening files for replay, frame sizes and loading.
#include "kvapi/kvarchiveutils/ArchiveUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ArchiveFixtures.h"
#include "Mp3Slices.h"
#include "kvapi/kvarchiveutils/ArchiveProgress.h"
#include "kvapi/kviofilters/FileInput.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "platform/registry/test_hooks.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace archive_test;

const JTime kT = utc(2006, 10, 3, 12);

JTime at(uint64_t offset) { return JTime(kT.value + offset); }

// Lists the slices through the public lookup alone. Ends are inclusive, so the search goes on one
// microsecond after each end; starting at the end itself would find the same slice again and loop
// forever.
std::string mapText(ArchiveUnit& unit) {
  std::string out;
  SpanList all;
  for (JTime t(0);;) {
    Slice* slice = unit.getSliceAtOrAfter(t);
    if (!slice) break;
    out += "[" + std::to_string(slice->getSpan().m_startDate.value - kT.value) + "," +
           std::to_string(slice->getSpan().m_endDate.value - kT.value) + "]";
    t = JTime(slice->getSpan().m_endDate.value + 1);
  }
  return out;
}

std::string spansText(const SpanList& list) {
  std::string out;
  for (const TimeSpan& s : list)
    out +=
        "[" + std::to_string(s.m_startDate.value - kT.value) + "," + std::to_string(s.m_endDate.value - kT.value) + "]";
  return out;
}

std::string slicesText(const std::vector<Slice>& list) {
  SpanList spans;
  for (const Slice& s : list) spans.push_back(s.getSpan());
  return spansText(spans);
}

class ArchiveUnitTest : public testing::Test {
 protected:
  void SetUp() override {
    // The registry is reset before and after each test, so a value such as
    // MaxFrameSizeSVCFileReplay set in one cannot change the result of another.
    kvtest::resetRegistry((dir.path / "registry").string());
    // The unit gets a folder of its own because loading deletes files it can neither read as
    // slices nor repair, and the test's other files must not be among them.
    std::filesystem::create_directories(dir.host("unit"));
  }
  // The unit's own folder, beside the test's other files.
  std::string unitFolder() const { return dir.file("unit"); }
  void TearDown() override { kvtest::resetRegistry((dir.path / "registry").string()); }

  std::unique_ptr<ArchiveUnit> makeUnit(int32_t type = 1, uint64_t maxSpace = 0) {
    auto unit = std::make_unique<ArchiveUnit>("cam", 25, 0, JTime(0), JTime(0), maxSpace, type);
    // Loading also opens the logs kept in the folder. Units made in turn within one test share
    // that folder, so the tests add log records with the save flag false; saved ones would turn up
    // in the next unit.
    unit->load(unitFolder(), nullptr);
    return unit;
  }
  // A slice of no real file.
  static void add(ArchiveUnit& unit, uint64_t start, uint64_t end, uint64_t size = 100) {
    // The start is part of the path, so each slice names a different absent file and a log message
    // can be traced to its slice.
    unit.addSlice(new Slice(TimeSpan(at(start), at(end)), "missing-" + std::to_string(start), size), nullptr);
  }
  // A real MP3 slice file named after its content; its cached FileInfo's path.
  std::string mp3Slice(const JTime& start, int frames, JTime* first = nullptr, JTime* last = nullptr,
                       uint64_t* size = nullptr) {
    const std::string temp = "new" + std::to_string(start.value) + ".mp3";
    writeMp3(dir.host(temp).string(), start, frames);
    FileInfo* info = ArchiveUnit::recoverFile(dir.file(temp), first, last, size, nullptr, JTime(0));
    // EXPECT_NE does not stop the function, so the null case needs its own return before info is
    // used.
    EXPECT_NE(nullptr, info);
    if (!info) return "";
    // Recovery renames the file, so the path has to come from the info and not from temp; it is
    // copied before the release.
    const std::string path = info->fileName();
    info->release();
    return path;
  }

  TempFolder dir;
  ScopedFileInfoCache cache;
  ScopedLogCapture capture;
};

TEST_F(ArchiveUnitTest, AddSliceTrimsTouchingSlicesAndReplacesOverlappingOnes) {
  // Slices that share a single instant are both kept and the new one is shortened: 10 to 20 after
  // 0 to 10 becomes 11 to 20, and 0 to 10 before 10 to 20 becomes 0 to 9. A deeper overlap removes
  // the old slice whole, so 5 to 15 replaces 0 to 10 and nothing of it remains.
  const struct {
    uint64_t s0, e0, s1, e1;
    const char* expected;
  } cases[] = {
      {0, 10, 10, 20, "[0,10][11,20]"}, {10, 20, 0, 10, "[0,9][10,20]"}, {0, 10, 5, 15, "[5,15]"},
      {0, 10, 20, 30, "[0,10][20,30]"}, {0, 10, 0, 10, "[0,10]"},
  };
  for (const auto& c : cases) {
    auto unit = makeUnit();
    add(*unit, c.s0, c.e0);
    add(*unit, c.s1, c.e1);
    EXPECT_EQ(c.expected, mapText(*unit)) << c.s1 << "," << c.e1;
  }
  auto unit = makeUnit();
  add(*unit, 0, 10);
  add(*unit, 20, 30);
  add(*unit, 10, 20);  // touches both ends: [20,30] gives way, then the start is trimmed
  EXPECT_EQ("[0,10][11,20]", mapText(*unit));
  add(*unit, 5, 15);  // overlaps both: replaces both
  EXPECT_EQ("[5,15]", mapText(*unit));
  // A null slice is ignored and leaves the map as it was.
  unit->addSlice(nullptr, nullptr);
  EXPECT_EQ(1, unit->getSliceCount());
}

TEST_F(ArchiveUnitTest, LooksUpRemovesAndCounts) {
  auto unit = makeUnit();
  add(*unit, 0, 10, 5);
  add(*unit, 20, 30, 7);
  add(*unit, 40, 50, 11);
  // A lookup covers the instant and the microsecond after it, so 15 is searched as 15 to 16 and
  // falls in the gap between 10 and 20.
  EXPECT_EQ(nullptr, unit->getSlice(at(15)));
  ASSERT_NE(nullptr, unit->getSlice(at(19)));  // [19, 20] meets [20, 30]
  EXPECT_EQ(at(20).value, unit->getSlice(at(19))->getSpan().m_startDate.value);
  EXPECT_EQ(at(20).value, unit->getSliceAtOrAfter(at(15))->getSpan().m_startDate.value);
  // The end belongs to the slice, so 30 still finds 20 to 30 and not the next one.
  EXPECT_EQ(at(20).value, unit->getSliceAtOrAfter(at(30))->getSpan().m_startDate.value);
  EXPECT_EQ(nullptr, unit->getSliceAtOrAfter(at(51)));
  EXPECT_EQ(23u, unit->getTotalSize());

  std::vector<Slice*> found;
  unit->getSlicesWithin(TimeSpan(at(5), at(45)), found);
  ASSERT_EQ(1u, found.size());  // [0,10] starts before, [40,50] ends after
  EXPECT_EQ(at(20).value, found[0]->getSpan().m_startDate.value);
  found.clear();
  unit->getSlicesStartingBefore(TimeSpan(at(5), at(40)), found);
  EXPECT_EQ(2u, found.size());  // [40,50] starts at the end, not before it

  JTime start, end;
  unit->getStartTime(start);
  unit->getEndTime(end);
  EXPECT_EQ(at(0).value, start.value);
  EXPECT_EQ(at(50).value, end.value);

  EXPECT_EQ(-1, unit->removeSliceAt(at(15)));
  EXPECT_EQ(0, unit->removeSliceAt(at(25)));
  // By now 20 to 30 is gone, so nothing lies between 11 and 39 and the call reports -1. The next
  // call touches 40 to 50 only in part, yet removes that slice whole.
  EXPECT_EQ(-1, unit->removeSlice(TimeSpan(at(11), at(39))));
  EXPECT_EQ(0, unit->removeSlice(TimeSpan(at(45), at(100))));
  EXPECT_EQ("[0,10]", mapText(*unit));

  unit->addListedSpan(TimeSpan(at(0), at(5)));
  unit->addListedSpan(TimeSpan(at(10), at(15)));
  // Removing one instant drops the entire listed span that contains it, here 0 to 5, and does not
  // split it.
  unit->removeListedSpan(TimeSpan(at(3), at(3)));
  ASSERT_EQ(1u, unit->getListedSpans().size());
  EXPECT_EQ(at(10).value, unit->getListedSpans()[0].m_startDate.value);

  unit->clear();
  EXPECT_EQ(0, unit->getSliceCount());
  EXPECT_EQ("", unit->getDirectory());
  // On an empty unit getStartTime leaves its argument alone, so a caller must give it a value
  // first; 77 makes that visible.
  JTime untouched(77);
  unit->getStartTime(untouched);
  EXPECT_EQ(77u, untouched.value);
}

TEST_F(ArchiveUnitTest, TimeSpansCloseGapsOfUpToTwoFrameDurations) {
  JTime first;
  const std::string reference = mp3Slice(kT, 3, &first);
  bool release = false;
  {
    // The reference file's frames last 40 microseconds: the gap closed is 79.
    FileInfo* info = FileInfo::get(reference.c_str());
    // The unit reads the same cached info, so changing the stream here changes the frame duration
    // it works with. The cache keeps the change after the release.
    ASSERT_NE(nullptr, info);
    info->stream(1)->durationNumerator = 1;
    info->stream(1)->durationDenominator = 25;
    info->release();
  }
  // The limit is just under two frames of 40 microseconds. A slice starting at 179 leaves a gap of
  // 179 - 100 = 79 and joins; one starting at 180 leaves 80 and stays apart.
  const struct {
    uint64_t s;
    const char* expected;
  } cases[] = {{179, "[0,300]"}, {180, "[0,100][180,300]"}};
  for (const auto& c : cases) {
    auto unit = makeUnit();
    unit->addSlice(new Slice(TimeSpan(at(0), at(100)), reference, 10), nullptr);
    add(*unit, c.s, 300);
    EXPECT_EQ(40u, unit->getMaxFrameDuration());
    // The flag tells the caller whether the returned info is theirs to release. It is true for an
    // info taken from a slice's file and false for the unit's current file.
    FileInfo* info = unit->getReferenceFileInfo(release);
    EXPECT_TRUE(release);
    info->release();
    SpanList out;
    unit->getAllTimeSpans(out);
    EXPECT_EQ(c.expected, spansText(out)) << c.s;
    out.clear();
    unit->getTimeSpans(TimeSpan(at(350), at(400)), out);
    EXPECT_EQ("", spansText(out));
    // Only the slice that meets the query is considered, so the answer is 0 to 100 in both cases,
    // even where the full list joins it with the next. It is not cut down to the query either.
    unit->getTimeSpans(TimeSpan(at(50), at(60)), out);
    EXPECT_EQ("[0,100]", spansText(out));  // the slices' own bounds
  }
}

TEST_F(ArchiveUnitTest, WithoutAReadableFileEverySliceJoinsOneSpan) {
  auto unit = makeUnit();
  add(*unit, 0, 10);
  add(*unit, 1000000, 2000000);
  // With no file to measure, the frame duration is 0, and this turns gap splitting off instead of
  // splitting at every gap: even the stretch from 10 to 1000000 is bridged.
  EXPECT_EQ(0u, unit->getMaxFrameDuration());
  SpanList out;
  unit->getAllTimeSpans(out);
  EXPECT_EQ("[0,2000000]", spansText(out));
  out.clear();
  unit->getTimeSpans(TimeSpan(JTime(0), JTime(kT.value - 1)), out);
  EXPECT_TRUE(out.empty());
}

TEST_F(ArchiveUnitTest, ExpiryByDateKeepsProtectedAndOptionallyAlarmedSlices) {
  auto unit = makeUnit();
  add(*unit, 0, 10);
  add(*unit, 20, 30);  // protected
  add(*unit, 40, 50);  // under an alarm
  add(*unit, 60, 70);
  add(*unit, 900, 1000);  // too young
  unit->getProtectedLog().add(new ProtectedLogRecord(TimeSpan(at(25), at(26)), TimeSpan(), ""), false);
  // The alarm starts at 50, the last instant of the slice 40 to 50, so sharing one instant is
  // enough to keep the slice.
  unit->getAlarmLog().add(new AlarmLogRecord(at(45), "door", TimeSpan(at(50), at(55))), false);
  const JTime now = at(1000);
  const JTime retention(500);

  // Starts with one entry to tell two outcomes apart: a retention of 0 or kMax returns without
  // touching the list, while a real search replaces its content.
  std::vector<Slice> out{Slice()};
  unit->getExpiredSlicesByDate(now, JTime(0), out, true);
  EXPECT_EQ(1u, out.size());
  unit->getExpiredSlicesByDate(now, JTime::kMax, out, true);
  EXPECT_EQ(1u, out.size());

  // The limit is 1000 - 500 = 500, which puts the first four slices in range. The flag decides
  // whether alarms protect: with true 40 to 50 stays, with false it expires too.
  unit->getExpiredSlicesByDate(now, retention, out, true);
  EXPECT_EQ("[0,10][60,70]", slicesText(out));
  unit->getExpiredSlicesByDate(now, retention, out, false);
  EXPECT_EQ("[0,10][40,50][60,70]", slicesText(out));
  // The subtraction must not go below zero: a wrapped limit would be a huge time and every
  // unprotected slice would expire.
  unit->getExpiredSlicesByDate(JTime(100), retention, out, false);  // retention beyond now: limit 0
  EXPECT_TRUE(out.empty());
}

TEST_F(ArchiveUnitTest, ExpiryBySpaceTakesTheOldestUnprotectedSlices) {
  // The four slices hold 400 in all. A limit of 350 is met by dropping the oldest, leaving 300;
  // 200 needs both unprotected ones gone. At 150 the two protected slices still hold 200, so the
  // limit cannot be met and a warning is logged. A limit of 0 means no limit.
  const struct {
    uint64_t maxSpace;
    const char* expected;
    bool warned;
  } cases[] = {
      {0, "", false},
      {1000, "", false},
      {350, "[0,10]", false},
      {200, "[0,10][40,50]", false},
      {150, "[0,10][40,50]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxSpace);
    auto unit = makeUnit(1, c.maxSpace);
    add(*unit, 0, 10, 100);
    add(*unit, 20, 30, 100);  // protected
    add(*unit, 40, 50, 100);  // alarmed: no protection against space
    add(*unit, 60, 70, 100);  // protected
    unit->getProtectedLog().add(new ProtectedLogRecord(TimeSpan(at(25), at(26)), TimeSpan(), ""), false);
    // A second record over the same slice, so that overlapping protections are covered as well.
    unit->getProtectedLog().add(new ProtectedLogRecord(TimeSpan(at(25), at(27)), TimeSpan(), ""), false);
    // Touches the slice 60 to 70 at its last instant, which is enough to protect it.
    unit->getProtectedLog().add(new ProtectedLogRecord(TimeSpan(at(70), at(80)), TimeSpan(), ""), false);
    unit->getAlarmLog().add(new AlarmLogRecord(at(45), "door", TimeSpan(at(40), at(50))), false);
    std::vector<Slice> out;
    // The capture gathers messages from all cases, so each case compares with the count before its
    // own call.
    const size_t warnings = capture->linesContaining("getExpiredSlicesbySpace() -\tCould not remove").size();
    unit->getExpiredSlicesbySpace(out);
    EXPECT_EQ(c.expected, slicesText(out));
    EXPECT_EQ(c.warned ? warnings + 1 : warnings,
              capture->linesContaining("getExpiredSlicesbySpace() -\tCould not remove").size());
  }
}

TEST_F(ArchiveUnitTest, OpenFileFollowsTheModeBetweenSlices) {
  JTime s1, e1, s2, e2;
  uint64_t n1 = 0, n2 = 0;
  const std::string p1 = mp3Slice(kT, 5, &s1, &e1, &n1);
  const std::string p2 = mp3Slice(at(10000000), 5, &s2, &e2, &n2);
  auto unit = makeUnit(2);
  unit->addSlice(new Slice(TimeSpan(s1, e1), p1, n1), nullptr);
  unit->addSlice(new Slice(TimeSpan(s2, e2), p2, n2), nullptr);
  const JTime between = at(5000000);
  // Mode 0 opens a file only if it covers the time, mode 1 falls forward to the next slice and
  // mode 2 back to the previous one. At 5 s, between files starting at 0 and 10 s, they give
  // nothing, the second and the first. Past the last slice mode 1 finds nothing, and before the
  // first slice neither does mode 2.
  const struct {
    JTime t;
    int32_t mode;
    bool opens;
    uint64_t start;
  } cases[] = {
      {between, 0, false, 0},
      {between, 1, true, s2.value},
      {between, 2, true, s1.value},
      {s1, 0, true, s1.value},
      {at(20000000), 1, false, 0},
      {at(20000000), 2, true, s2.value},
      {JTime(kT.value - 1), 2, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t.value << " mode " << c.mode);
    JTime start, end;
    // The caller owns the reader, so the unique_ptr closes it at the end of each case.
    std::unique_ptr<FileInput> reader(unit->openFile(c.t, start, end, c.mode));
    EXPECT_EQ(c.opens, reader != nullptr);
    if (c.opens) {
      EXPECT_EQ(c.start, start.value);
    }
  }
}

TEST_F(ArchiveUnitTest, CurrentFileTakesPartUntilANewSliceArrives) {
  JTime s1, e1;
  const std::string p1 = mp3Slice(kT, 5, &s1, &e1);
  auto unit = makeUnit(2);
  // The reference obtained here is handed to the unit; the test does not release it.
  unit->setCurrentFile(FileInfo::get(p1.c_str()));
  JTime start, end;
  unit->getStartTime(start);
  unit->getEndTime(end);
  EXPECT_EQ(s1.value, start.value);
  EXPECT_EQ(e1.value, end.value);
  SpanList out;
  unit->getAllTimeSpans(out);
  EXPECT_EQ(1u, out.size());
  // Preset to true so that the check proves the call cleared it: the current file stays with the
  // unit and the caller must not release it.
  bool release = true;
  EXPECT_NE(nullptr, unit->getReferenceFileInfo(release));
  EXPECT_FALSE(release);
  std::unique_ptr<FileInput> reader(unit->openFile(at(1), start, end, 0));
  EXPECT_NE(nullptr, reader);
  reader.reset();
  EXPECT_EQ(nullptr, unit->openFile(JTime(kT.value - 1), start, end, 0));
  // The end moves back to 10 although the file ran longer, which shows that its span no longer
  // takes part.
  add(*unit, 0, 10);  // ends the current file's role
  unit->getEndTime(end);
  EXPECT_EQ(at(10).value, end.value);
}

TEST_F(ArchiveUnitTest, MaxFrameSizeComesFromTheRegistryFirst) {
  JSystemRegistryKey key;
  ASSERT_TRUE(key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvane", 0xF003F));
  key.setDWORD("MaxFrameSizeSVCFileReplay", 4321);
  auto unit = makeUnit(0);  // type 0 would fail if any file were looked at
  add(*unit, 0, 5000000);
  // The registry value is returned before the type or a file is looked at, so even the invalid
  // type 0 gives a result.
  EXPECT_EQ(4321, unit->estimateMaxFrameSize(at(0)));
  // A value of 0 counts as not set, and the estimate falls back to the files.
  key.setDWORD("MaxFrameSizeSVCFileReplay", 0);
  EXPECT_EQ("Bad archive unit type", errorText([&] {
              // The missing file logs and is skipped; a real one reaches the type check.
              unit->addSlice(new Slice(TimeSpan(at(0), at(5000000)), mp3Slice(kT, 50), 5000), nullptr);
              unit->estimateMaxFrameSize(at(0));
            }));
}

TEST_F(ArchiveUnitTest, MaxFrameSizeOfAnAudioUnitFromItsFiles) {
  auto unit = makeUnit(2);
  EXPECT_EQ(0, unit->estimateMaxFrameSize(at(0)));
  JTime s, e;
  uint64_t n = 0;
  // 50 frames of about 26 ms last some 1.3 s, enough to pass the one-second minimum for a file to
  // be ranked.
  const std::string path = mp3Slice(kT, 50, &s, &e, &n);
  unit->addSlice(new Slice(TimeSpan(s, e), path, n), nullptr);
  // Its size is far larger and its span only 500 microseconds, so it would dominate any ranking by
  // data rate if it were let in.
  add(*unit, 3000000, 3000500, 999999);  // shorter than a second: not ranked
  const int32_t size = unit->estimateMaxFrameSize(at(0));
  EXPECT_GT(size, 0);
  EXPECT_LE(size, 16384);
  EXPECT_EQ(1u, capture
                    ->linesContaining("ArchiveUnit::estimateMaxFrameSize encountered a file with null duration: "
                                      "missing-3000000.")
                    .size());
}

TEST_F(ArchiveUnitTest, BufferSizeFallbacksAndTheIndex) {
  FileInfo info("x", false);
  info.setStreamCount(1);
  StreamRecord* stream = info.stream(1);
  // These sizes apply when the stream gives none of its own. Types 1 and 3 share the video-sized
  // value and log a message each, hence the count of two below; type 7 yields 0, while type 0
  // raises an error.
  const struct {
    int32_t type;
    int32_t expected;
  } fallbacks[] = {{1, 131040}, {3, 131040}, {2, 16384}, {7, 0}};
  for (const auto& c : fallbacks) {
    int32_t size = 0;
    ArchiveUnit::updateMaxBufferSize(c.type, &info, stream, size);
    EXPECT_EQ(c.expected, size) << c.type;
  }
  EXPECT_EQ(2u, capture
                    ->linesContaining("could not get current MaxBufSize QOS contract may be inadequate using: "
                                      "131040.")
                    .size());
  int32_t size = 0;
  EXPECT_EQ("Bad archive unit type", errorText([&] { ArchiveUnit::updateMaxBufferSize(0, &info, stream, size); }));

  // A timed index: the largest step between offsets, key-frame marks aside.
  auto* entries = static_cast<TimedIndexEntry*>(std::malloc(3 * sizeof(TimedIndexEntry)));
  // The offsets are 1000, 1100 and 1350, so the steps are 100 and 250 and the result is 250. The
  // key-frame bit shares the field with the offset and must be masked off first, or the steps next
  // to marked entries would be wrong.
  entries[0] = {StreamRecord::kKeyFrameBit | 1000, 0};
  entries[1] = {1100, 1};
  entries[2] = {StreamRecord::kKeyFrameBit | 1350, 2};
  stream->index = entries;
  stream->indexKind = StreamRecord::kIndexTimed;
  stream->frameCount = 3;
  ASSERT_TRUE(ArchiveUnit::computeMaxFrameSizeFromIndex(&info, stream, size));
  EXPECT_EQ(250, size);
  stream->indexKind = StreamRecord::kIndexPosition;
  // This kind of index gives no offsets to compare, so the size is an average: 3000 bytes over 3
  // frames make 1000.
  info.dataSize = 3000;
  ASSERT_TRUE(ArchiveUnit::computeMaxFrameSizeFromIndex(&info, stream, size));
  EXPECT_EQ(1000, size);
  // Without frames there is nothing to divide by, and the function reports failure.
  stream->frameCount = 0;
  EXPECT_FALSE(ArchiveUnit::computeMaxFrameSizeFromIndex(&info, stream, size));
}

class CountingProgress : public ArchiveProgress {
 public:
  // Checks the arguments of each call as it arrives, so the test itself only has to compare the
  // number of calls.
  void notify(int32_t kind, int32_t value) override {
    EXPECT_EQ(1, kind);
    EXPECT_EQ(0, value);
    ++calls;
  }
  void progress(const char*) override {}
  int calls = 0;
};

TEST_F(ArchiveUnitTest, LoadAddsNamedSlicesRepairsOthersAndDeletesWhatCannotBeRepaired) {
  // The name carries the slice's start and end, 12:00:00 to 12:15:00.5 on 3 October 2006, so the
  // slice is added without reading the content. Its start equals kT, which is why the lookup at
  // offset 0 finds it.
  const std::string named = "20061003-120000000000-20061003-121500500000-000123456789.asf";
  const auto in = [this](const std::string& name) { return dir.host("unit") / name; };
  writeText(in(named), "not read while loading");
  writeText(in("notes.txt"), "neither a slice nor repairable");
  writeText(in("alarm.log"), "");
  writeText(in("alarm.log.1234"), "a left-over copy");
  writeText(in("protection.log"), "ProtectionPeriod=5\r\n");
  // Starts one hour after kT, well clear of the named slice, which ends after 15 minutes; an
  // overlap would make one replace the other.
  writeMp3(in("recording.mp3").string(), at(3600000000), 4);

  ArchiveUnit unit("cam", 25, 0, JTime(0), JTime(0), 0, 2);
  CountingProgress progress;
  EXPECT_EQ(2, unit.load(unitFolder(), &progress));
  // The three files reported are the named slice, notes.txt and recording.mp3.
  EXPECT_EQ(3, progress.calls);  // the logs' files are passed over
  EXPECT_EQ(2, unit.getSliceCount());
  EXPECT_EQ(unitFolder(), unit.getDirectory());
  EXPECT_FALSE(std::filesystem::exists(in("notes.txt")));
  // The recording was repaired, not lost: it is stored under a name made from its time span, so
  // the old name is gone.
  EXPECT_FALSE(std::filesystem::exists(in("recording.mp3")));
  EXPECT_FALSE(std::filesystem::exists(in("alarm.log.1234")));  // purged by the alarm log's opening
  EXPECT_EQ(1u,
            capture->linesContaining("Could not recover and fix index of file " + unitFolder() + "\\notes.txt").size());
  EXPECT_EQ(1u, capture->linesContaining("Successfully recovered and fixed timespan").size());
  EXPECT_EQ(unitFolder() + "\\" + named, unit.getSlice(at(0))->getPath());
  EXPECT_EQ(5u, unit.getProtectedLog().getProtectionPeriod().value);
  // Loading wrote the file again, which turned the CR and line feed into a plain line feed.
  EXPECT_EQ("ProtectionPeriod=5\n", readText(in("protection.log")));

  // Changing the period saves the protection log at once, without a separate call.
  unit.setProtectionPeriod(JTime(9));
  EXPECT_EQ("ProtectionPeriod=9\n", readText(in("protection.log")));
}

TEST_F(ArchiveUnitTest, LoadOfAMissingFolderReportsIt) {
  ArchiveUnit unit("cam", 25, 0, JTime(0), JTime(0), 0, 1);
  // A folder that cannot be listed gives -1, which sets it apart from an empty folder with its
  // count of 0 slices.
  EXPECT_EQ(-1, unit.load(dir.file("absent"), nullptr));
  EXPECT_EQ(1u, capture->linesContaining("Could not list all the files in " + dir.file("absent")).size());
  EXPECT_EQ(0, unit.getSliceCount());
}

}  // namespace
