// Tests of the slice index: registering units from folders, finding them, and expiry through
// the index.
#include "kvapi/kvarchiveutils/SliceIndex.h"

#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "Mp3Slices.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace archive_test;

// Registers archive units in a SliceIndex and looks them up by source name and rate. Adding a unit
// also loads and rewrites the protection and alarm logs in its folder, so the tests prepare those
// files first and read them back afterwards. Expiry is asked for through the index, which passes
// the request to the matching unit.
const JTime kT = utc(2006, 10, 3, 12);

class SliceIndexTest : public testing::Test {
 protected:
  // Creates the folder on disk first, then returns its path in the form that addUnit is given.
  std::string folder(const std::string& name) {
    std::filesystem::create_directories(dir.host(name));
    return dir.file(name);
  }

  TempFolder dir;
  ScopedFileInfoCache cache;
  ScopedLogCapture capture;
  // Declared last and so destroyed first, while the cache and the folder its units use still
  // exist.
  SliceIndex index;
};

TEST_F(SliceIndexTest, FindsOnlyRegisteredSourcesAndRates) {
  ArchiveUnit* unit = index.addUnit("cam1", 25, 0, JTime(0), JTime(0), 0, folder("a"), 1);
  ASSERT_NE(nullptr, unit);
  EXPECT_EQ(unit, index.getUnit("cam1", 25));
  EXPECT_EQ(nullptr, index.getUnit("cam1", 5));
  EXPECT_EQ(nullptr, index.getUnit("cam2", 25));
  // Source names are compared with case.
  EXPECT_EQ(nullptr, index.getUnit("CAM1", 25));
  EXPECT_EQ(nullptr, index.getUnits("cam2"));
  ASSERT_NE(nullptr, index.getUnits("cam1"));
  EXPECT_EQ(1u, index.getUnits("cam1")->size());

  // A unit registered again under the same key replaces (and deletes) the first.
  ArchiveUnit* again = index.addUnit("cam1", 25, 0, JTime(0), JTime(0), 0, folder("b"), 2);
  // The pointer from the first registration is dead from here on and must not be followed.
  EXPECT_EQ(again, index.getUnit("cam1", 25));
  EXPECT_EQ(2, again->getFileType());
}

TEST_F(SliceIndexTest, RegisteringRewritesBothLogsInTheirWritersForm) {
  const std::string unitFolder = folder("u");
  writeText(dir.host("u") / "protection.log", "ProtectionPeriod=0\r\nPrepostProtectionPeriod=0\r\n");
  writeText(dir.host("u") / "alarm.log",
            "10/03/2006 12:00:00.000000UTC\tdoor\t10/03/2006 12:00:00.000000UTC\t\t"
            "10/03/2006 12:00:01.000000UTC\r\n");
  // The given protection period 3 wins over the 0 in the file. The zero prepost line disappears,
  // line ends become plain newlines, and the doubled tab in the alarm line shrinks to one.
  ArchiveUnit* unit = index.addUnit("cam", 5, 0, JTime(3), JTime(0), 0, unitFolder, 1);
  EXPECT_EQ(0, unit->getSliceCount());
  EXPECT_EQ("ProtectionPeriod=3\n", readText(dir.host("u") / "protection.log"));
  EXPECT_EQ("10/03/2006 12:00:00.000000UTC\tdoor\t10/03/2006 12:00:00.000000UTC\t10/03/2006 12:00:01.000000UTC\n",
            readText(dir.host("u") / "alarm.log"));
  EXPECT_EQ(1u, unit->getAlarmLog().getRecords().size());
}

TEST_F(SliceIndexTest, AlarmsKeepSlicesFromExpiryThroughTheIndex) {
  ArchiveUnit* unit = index.addUnit("cam", 25, 0, JTime(0), JTime(0), 0, folder("u"), 1);
  unit->addSlice(new Slice(TimeSpan(kT, JTime(kT.value + 10)), "a", 1), nullptr);
  unit->addSlice(new Slice(TimeSpan(JTime(kT.value + 20), JTime(kT.value + 30)), "b", 1), nullptr);
  // The alarm covers +2 to +3, inside slice a (+0 to +10) and clear of b (+20 to +30). With now at
  // +1000 and an age of 100 both slices are old enough, so only the alarm holds a back.
  unit->getAlarmLog().add(new AlarmLogRecord(kT, "door", TimeSpan(JTime(kT.value + 2), JTime(kT.value + 3))), false);
  const JTime now(kT.value + 1000);

  std::vector<Slice> out;
  index.getExpiredSlicesByDate("cam", 25, now, JTime(100), out);
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ("b", out[0].getPath());
  unit->getExpiredSlicesByDate(now, JTime(100), out, false);
  EXPECT_EQ(2u, out.size());

  std::vector<Slice> untouched{Slice()};
  index.getExpiredSlicesByDate("cam", 5, now, JTime(100), untouched);
  index.getExpiredSlicesByDate("other", 25, now, JTime(100), untouched);
  ASSERT_EQ(1u, untouched.size());
  EXPECT_EQ("???", untouched[0].getPath());
}

}  // namespace
