// Tests of the archive search: queries over a slice index built in the test, with gaps,
// protected and alarm spans, frame rates, types and source patterns.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "ArchiveFixtures.h"
#include "Mp3Slices.h"
#include "kvapi/kvarchiveutils/SliceIndex.h"
#include "kvapi/kvarchiveutils/StorageQuery.h"
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace archive_test;

// Expected results are written as microsecond offsets from this instant, which keeps the tables
// short.
const JTime kT = utc(2006, 10, 3, 12);
JTime at(uint64_t offset) { return JTime(kT.value + offset); }

// Members are destroyed in reverse order, so the index and its units go before the file cache, and
// the folder is removed last.
class ArchiveSearch : public testing::Test {
 protected:
  void SetUp() override {
    // cam1 at 5 and 25 fps (video), cam2 at 8 fps (audio). No readable files: a unit's slices
    // join into one recorded span unless a slice-free stretch lies between them.
    cam1at25 = addUnit("cam1", 25, 1);
    // Added after the 25 fps unit on purpose: the results must list 5 fps first, so they are
    // sorted by rate and not by order of creation.
    cam1at5 = addUnit("cam1", 5, 1);
    cam2 = addUnit("cam2", 8, 2);
    slice(cam1at25, 0, 100);
    slice(cam1at25, 100, 200);  // stored as [101, 200]
    slice(cam1at5, 1000, 2000);
    slice(cam2, 50, 60);
    // The protection runs on to 400, past the end of the recording at 200, so a query for
    // protected material must stop at 200.
    cam1at25->getProtectedLog().add(new ProtectedLogRecord(TimeSpan(at(150), at(400)), TimeSpan(), ""), false);
    cam1at25->getAlarmLog().add(new AlarmLogRecord(at(10), "door", TimeSpan(at(10), at(20))), false);
    cam1at25->getAlarmLog().add(new AlarmLogRecord(at(30), "motion", TimeSpan(at(30), at(40))), false);
  }

  ArchiveUnit* addUnit(const std::string& source, uint32_t fps, int32_t type) {
    // The rate is part of the folder name because cam1 has two units, which would otherwise share
    // one folder.
    const std::string name = source + "_" + std::to_string(fps);
    std::filesystem::create_directories(dir.host(name));
    return index.addUnit(source, fps, 0, JTime(0), JTime(0), 0, dir.file(name), type);
  }
  static void slice(ArchiveUnit* unit, uint64_t s, uint64_t e) {
    unit->addSlice(new Slice(TimeSpan(at(s), at(e)), "none", 1), nullptr);
  }

  // The results as "source@fps/type[start,end]" with times relative to kT.
  std::string run(const StorageQuery& query) {
    // The result set belongs to the caller, hence the unique_ptr.
    std::unique_ptr<StorageSearchResultSet> set(query.execute(index));
    std::string out;
    for (const StorageSearchItem* item : *set)
      out += item->SourceName + "@" + std::to_string(item->FPS) + "/" + std::to_string(item->Type) + "[" +
             std::to_string(item->m_startDate.value - kT.value) + "," +
             std::to_string(item->m_endDate.value - kT.value) + "]";
    return out;
  }

  TempFolder dir;
  ScopedFileInfoCache cache;
  ScopedLogCapture capture;
  SliceIndex index;
  ArchiveUnit* cam1at25 = nullptr;
  ArchiveUnit* cam1at5 = nullptr;
  ArchiveUnit* cam2 = nullptr;
};

TEST_F(ArchiveSearch, AnswersQueriesInSourceRateAndTimeOrder) {
  // Builds a configured query inside an initialiser, so that each table row can hold its own.
  const auto query = [](auto configure) {
    StorageQuery q;
    configure(q);
    return q;
  };
  // A result is the part of a recorded span that lies within the query: 40 to 1500 cuts 0 to 200
  // down to 40 to 200, and 1000 to 2000 down to 1000 to 1500. A span that shares just one instant
  // is left out, so cam2's 50 to 60 is missing when the query starts at 60, while cam1 gives 60 to
  // 70.
  const struct {
    const char* what;
    StorageQuery query;
    std::string expected;
  } cases[] = {
      {"default", StorageQuery(), "cam1@5/1[1000,2000]cam1@25/1[0,200]cam2@8/2[50,60]"},
      {"one rate", query([](StorageQuery& q) { q.setFPS(25); }), "cam1@25/1[0,200]"},
      {"rate range", query([](StorageQuery& q) { q.setFPSRange(6, 10); }), "cam2@8/2[50,60]"},
      {"audio only", query([](StorageQuery& q) { q.setType(2); }), "cam2@8/2[50,60]"},
      {"pattern", query([](StorageQuery& q) { q.setSourceName("cam[2-9]"); }), "cam2@8/2[50,60]"},
      {"no source", query([](StorageQuery& q) { q.setSourceName("door*"); }), ""},
      {"clipped", query([](StorageQuery& q) { q.setTimeSpan(at(40), at(1500)); }),
       "cam1@5/1[1000,1500]cam1@25/1[40,200]cam2@8/2[50,60]"},
      {"single shared instant", query([](StorageQuery& q) { q.setTimeSpan(at(60), at(70)); }), "cam1@25/1[60,70]"},
      {"protected", query([](StorageQuery& q) { q.setRequireProtected(true); }), "cam1@25/1[150,200]"},
      {"any alarm", query([](StorageQuery& q) { q.setRequireAlarm(true); }), "cam1@25/1[10,20]cam1@25/1[30,40]"},
      {"named alarm", query([](StorageQuery& q) {
         // The alarm name takes effect only together with this requirement; the row after this one
         // sets a name alone and gets the full default result.
         q.setRequireAlarm(true);
         q.setAlarmName("mo*");
       }),
       "cam1@25/1[30,40]"},
      {"alarm name without RequireAlarm", query([](StorageQuery& q) { q.setAlarmName("nothing"); }),
       "cam1@5/1[1000,2000]cam1@25/1[0,200]cam2@8/2[50,60]"},
      {"protected and alarm", query([](StorageQuery& q) {
         // Both conditions must hold at the same time. Protection starts at 150 and the last alarm
         // ends at 40, so nothing is left although each condition alone finds something.
         q.setRequireProtected(true);
         q.setRequireAlarm(true);
       }),
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, run(c.query)) << c.what;
}

TEST_F(ArchiveSearch, AnEmptyResultTravelsWithSizeZeroAndTheIndexIsUnlockedAfterwards) {
  StorageQuery query;
  query.setSourceName("nobody");
  std::unique_ptr<StorageSearchResultSet> set(query.execute(index));
  EXPECT_EQ("StorageSearchResultSet_StorageSearchResultSet__size=0", wireText(*set, "StorageSearchResultSet"));
  // The walk released the index's lock: another thread can take it.
  bool taken = false;
  // The lock is tried from a second thread because a lock that lets its holder in again would
  // succeed on this one. If the search kept it, the join would hang instead of the check failing.
  std::thread other([&] {
    index.lock();
    taken = true;
    index.unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

TEST_F(ArchiveSearch, GapsBetweenSlicesSplitTheResult) {
  JTime s, e;
  uint64_t n = 0;
  // A real file of 26 ms frames makes the unit close gaps up to 52 ms only.
  writeMp3(dir.host("ref.mp3").string(), at(0), 3);
  FileInfo* info = ArchiveUnit::recoverFile(dir.file("ref.mp3"), &s, &e, &n, nullptr, JTime(0));
  ASSERT_NE(nullptr, info);
  // The name is read from the recovered info, since recovery gives the file a new name, and it is
  // copied before the info is released.
  const std::string path = info->fileName();
  info->release();
  ArchiveUnit* unit = addUnit("cam3", 25, 1);
  // The span is made up; what counts is that the path leads to a real file, from which the unit
  // takes its frame duration. The other slices have no readable file.
  unit->addSlice(new Slice(TimeSpan(at(0), at(1000)), path, n), nullptr);
  slice(unit, 50000, 60000);      // 49 ms after: joined
  slice(unit, 1000000, 2000000);  // far after: a span of its own
  StorageQuery query;
  query.setSourceName("cam3");
  // The first gap is 50000 - 1000 = 49000 microseconds, below 52 ms, so those slices join. The
  // second is 940000 and splits the result.
  EXPECT_EQ("cam3@25/1[0,60000]cam3@25/1[1000000,2000000]", run(query));
}

}  // namespace
