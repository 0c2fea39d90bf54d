/*
 * Checks how the process-wide local time zone is chosen and how times are converted with it. Zone
 * data is packed in memory, or written to a temporary file, then applied by name, and the tests
 * look at the converted text, the current name and the log. The name and the rules in force are
 * separate state: after a failed load the name can change while the old rules go on converting.
 * Setting a name that has already been read does nothing, which is why the tests take care over
 * which name is current beforehand.
 */
#include "controls/ArchiveServerCtrl/internal/TimeZone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/LocalZone.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PackedZone.h"

namespace {

constexpr const char* kNotFound = "Local time zone information not found for '";

// The module's zone is one per process: every case starts from a zone of its own, "Test/Start",
// and leaves the process rules as they were.
class TimeZoneTest : public testing::Test {
 protected:
  void SetUp() override {
    file = packZones({fixedZone(), centralZone(), utcZone()});
    // This pack holds nothing but the starting zone, and the shared pack does not contain it.
    // Every name a test then sets from the shared pack differs from the current one and is really
    // loaded.
    const std::vector<uint8_t> start = packZones({PackedZone{"Test/Start", {}, {}, {{0, 0, false}}, "S"}});
    setTimeZoneFromMemory("Test/Start", start.data(), start.size(), nullptr);
  }
  void TearDown() override { LocalZone::resetForTests(); }

  void setFromFile(const std::string& name) { setTimeZoneFromMemory(name, file.data(), file.size(), nullptr); }

  std::vector<uint8_t> file;
};

std::string localText(int32_t unixSeconds, uint32_t microseconds = 0) {
  std::string text;
  EXPECT_TRUE(toLocalText(JTime(JTime::fromTimeT(unixSeconds).value + microseconds), text));
  return text;
}

JTime localToUtc(int year, int month, int day, int hour, int minute, int second) {
  // The constructor takes month, day, year; this helper puts the year first so that calls read in
  // date order.
  return JLocalSplitTime(month, day, year, hour, minute, second, 0);
}

}  // namespace

TEST_F(TimeZoneTest, LocalTimeFollowsTheZoneAcrossDaylightSavingChanges) {
  setFromFile("Test/Central");
  EXPECT_EQ("Test/Central", getTimeZone());
  // Each change is checked one second before and at the very moment. In spring the clock jumps
  // from 01:59:59 to 03:00:00; in autumn it falls back from 02:59:59 to 02:00:00, so the zone name
  // is what tells the two passes through that hour apart.
  const struct {
    int32_t utc;
    const char* local;
    const char* zone;
  } cases[] = {
      {946684800, "01/01/2000 01:00:00.000000", "CET"},  // before the first change
      {kSpring2021 - 1, "03/28/2021 01:59:59.000000", "CET"},  {kSpring2021, "03/28/2021 03:00:00.000000", "CEST"},
      {kAutumn2021 - 1, "10/31/2021 02:59:59.000000", "CEST"}, {kAutumn2021, "10/31/2021 02:00:00.000000", "CET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    EXPECT_EQ(c.local, localText(c.utc));
    EXPECT_EQ(c.zone, JLocalSplitTime(JTime::fromTimeT(c.utc)).zoneName);
  }
  // 1625140800 is noon UTC on 1 July 2021, shown two hours later in summer time. The microseconds
  // must come through unchanged.
  EXPECT_EQ("07/01/2021 14:00:00.123456", localText(1625140800, 123456));
}

TEST_F(TimeZoneTest, LocalFieldsConvertBackAroundTheChanges) {
  setFromFile("Test/Central");
  // The repeated hour of October reads as its first occurrence; the skipped hour of March with
  // the offset before the change.
  EXPECT_EQ(JTime::fromTimeT(kAutumn2021 - 1800).value, localToUtc(2021, 10, 31, 2, 30, 0).value);
  // 02:30 does not exist on this day. With the winter offset of one hour it is 01:30 UTC, half an
  // hour after the change at 01:00 UTC.
  EXPECT_EQ(JTime::fromTimeT(kSpring2021 + 1800).value, localToUtc(2021, 3, 28, 2, 30, 0).value);
  // 04:00 is past the gap and takes the summer offset: 02:00 UTC, one hour after the change.
  EXPECT_EQ(JTime::fromTimeT(kSpring2021 + 3600).value, localToUtc(2021, 3, 28, 4, 0, 0).value);
  JTime parsed;
  ASSERT_TRUE(JTime::parseLocal("07/01/2021 16:00:00.000000", parsed));
  // 16:00 local time in July is 14:00 UTC, two hours after noon.
  EXPECT_EQ(JTime::fromTimeT(1625140800 + 7200).value, parsed.value);
}

TEST_F(TimeZoneTest, ZoneWithoutChangesKeepsOneOffset) {
  setFromFile("Test/Plus5");
  EXPECT_EQ("01/01/2000 05:00:00.000000", localText(946684800));
  EXPECT_EQ("07/01/2021 17:00:00.000000", localText(1625140800));
  EXPECT_EQ(JTime::fromTimeT(946684800).value, localToUtc(2000, 1, 1, 5, 0, 0).value);
}

TEST_F(TimeZoneTest, AppliedZoneIsLoggedAndSettingItAgainDoesNothing) {
  ScopedLogCapture capture;
  setFromFile("Test/Plus5");
  const auto applied = capture->linesContaining("Local time set to 'Test/Plus5'.");
  ASSERT_EQ(1u, applied.size());
  EXPECT_EQ(8, applied[0].level);
  // Opening this path would throw, so passing this line shows that the name is compared before any
  // file is touched.
  setTimeZoneFromFile("Test/Plus5", "/nonexistent/zoneinfo.pak", nullptr);  // no file is read
  setFromFile("Test/Plus5");
  // Counts all lines and not just matching ones, so the two repeated calls logged nothing
  // whatsoever.
  EXPECT_EQ(1u, capture->lines().size());
}

TEST_F(TimeZoneTest, UnknownNameFallsBackToUtc) {
  // Starts five hours away from UTC, so the midnight text at the end can come only from UTC rules
  // having been applied.
  setFromFile("Test/Plus5");
  ScopedLogCapture capture;
  setFromFile("Mars/Olympus");
  const auto missing =
      capture->linesContaining("Local time zone information not found for 'Mars/Olympus'. Will use UTC as local time.");
  ASSERT_EQ(1u, missing.size());
  EXPECT_EQ(11, missing[0].level);
  EXPECT_EQ(1u, capture->linesContaining("Local time set to 'Etc/UTC'.").size());
  EXPECT_EQ("Etc/UTC", getTimeZone());
  EXPECT_EQ("01/01/2000 00:00:00.000000", localText(946684800));
}

TEST_F(TimeZoneTest, WithoutUtcEitherThePreviousZoneStays) {
  setFromFile("Test/Plus5");
  // Lacks both the requested zones and Etc/UTC, so the fallback fails as well.
  const std::vector<uint8_t> withoutUtc = packZones({centralZone()});
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {{"no such zones", withoutUtc}, {"three bytes", {1, 2, 3}}, {"empty", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("Missing/") + c.what;
    ScopedLogCapture capture;
    setTimeZoneFromMemory(name, c.data.data(), c.data.size(), nullptr);
    EXPECT_EQ(1u, capture->lines().size());
    EXPECT_EQ(1u, capture->linesContaining(kNotFound + name + "'").size());
    // The name already says Etc/UTC although the rules are still those of Test/Plus5, so the name
    // alone does not tell which offset is in use.
    EXPECT_EQ("Etc/UTC", getTimeZone());
    EXPECT_EQ("01/01/2000 05:00:00.000000", localText(946684800));  // still Test/Plus5
  }
  // Asking for "Etc/UTC" itself when the file lacks it logs the miss once and changes nothing.
  setFromFile("Test/Plus5");
  // The capture starts after Test/Plus5 is set again, so its log line is not counted. That call is
  // needed because the loop left Etc/UTC as the current name, and asking for the current name
  // could be skipped.
  ScopedLogCapture capture;
  setTimeZoneFromMemory("Etc/UTC", withoutUtc.data(), withoutUtc.size(), nullptr);
  EXPECT_EQ(1u, capture->lines().size());
  EXPECT_EQ("01/01/2000 05:00:00.000000", localText(946684800));
}

TEST_F(TimeZoneTest, ZoneIsReadFromAFile) {
  // The random seed and the address of this object keep the folder apart from those of other runs.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("tz_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "zoneinfo.pak";
  {
    // The inner block closes the stream, so the data is written out before the zone is read from
    // the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  setTimeZoneFromFile("Test/Central", path.string(), nullptr);
  EXPECT_EQ("07/01/2021 14:00:00.000000", localText(1625140800));

  const std::filesystem::path previous = std::filesystem::current_path();
  // setTimeZone is given no path and finds zoneinfo.pak in the current directory. That directory
  // belongs to the whole process, so it is put back straight after the call.
  std::filesystem::current_path(folder);
  setTimeZone("Test/Plus5", nullptr);
  std::filesystem::current_path(previous);
  EXPECT_EQ("07/01/2021 17:00:00.000000", localText(1625140800));

  std::ofstream(folder / "empty.pak").close();
  ScopedLogCapture capture;
  // A file that exists but is empty counts as a zone not found and is logged; a missing file
  // throws instead.
  setTimeZoneFromFile("Test/Empty", (folder / "empty.pak").string(), nullptr);
  EXPECT_EQ(1u, capture->linesContaining(kNotFound + std::string("Test/Empty'")).size());
  std::filesystem::remove_all(folder);
}

TEST_F(TimeZoneTest, MissingFileThrowsWithTheNewNameCurrent) {
  JError* thrown = nullptr;
  try {
    setTimeZoneFromFile("Test/Central", "/nonexistent/zoneinfo.pak", nullptr);
  } catch (JError* error) {
    thrown = error;
  }
  ASSERT_NE(nullptr, thrown);
  char text[1024] = "";
  // The description must name the call that failed, here CreateFile, so that a log reader can see
  // it was the opening of the file.
  thrown->describe(text, sizeof text);
  delete thrown;
  EXPECT_NE(nullptr, std::strstr(text, "CreateFile")) << text;
  EXPECT_EQ("Test/Central", getTimeZone());
  EXPECT_EQ("01/01/2000 00:00:00.000000", localText(946684800));  // Test/Start still in force
}

// A failed read leaves the name current, but not read: the same name reads the next file given.
TEST_F(TimeZoneTest, AfterAFailedReadTheSameNameReadsTheNextFile) {
  try {
    setTimeZoneFromFile("Test/Central", "/nonexistent/zoneinfo.pak", nullptr);
    ADD_FAILURE() << "a missing file was read";
  } catch (JError* error) {
    delete error;
  }
  // The name is already current from the failed attempt, so comparing names alone would skip this
  // call and leave the old rules in force.
  setFromFile("Test/Central");
  EXPECT_EQ("07/01/2021 14:00:00.000000", localText(1625140800));
  ScopedLogCapture capture;
  setFromFile("Test/Central");  // now read: nothing happens
  EXPECT_TRUE(capture->linesContaining("Local time set to").empty());
}

TEST(TimeZoneText, InvalidTimesGiveAnEmptyText) {
  // The values are zero, one microsecond before the first valid second, one second after the
  // largest signed 32-bit one, and the largest 64-bit number. Both ends of the range are thus
  // tested from outside.
  for (uint64_t value :
       {uint64_t{0}, JTime::fromTimeT(0).value - 1, JTime::fromTimeT(INT32_MAX).value + 1000000, UINT64_MAX}) {
    SCOPED_TRACE(value);
    // Old content shows that a failed conversion clears the text, so a caller that ignores the
    // result does not display an earlier time.
    std::string text = "stale";
    EXPECT_FALSE(toLocalText(JTime(value), text));
    EXPECT_EQ("", text);
  }
}

TEST_F(TimeZoneTest, ConversionsRunWhileAnotherThreadChangesTheZone) {
  std::atomic<bool> done{false};
  std::thread setter([&] {
    // The last round has i = 199, which is odd, so the final zone is Test/Central, as checked
    // after the join.
    for (int i = 0; i < 200; ++i) setFromFile(i % 2 == 0 ? "Test/Plus5" : "Test/Central");
    done = true;
  });
  int conversions = 0;
  // Stops when the setter is done or after 100000 conversions, whichever comes first.
  while (!done && conversions < 100000) {
    const std::string text = localText(1625140800);
    // The three texts belong to Test/Plus5, Test/Central and, until the first change lands,
    // Test/Start. Any other text would mean that a conversion mixed the rules of two zones.
    ASSERT_TRUE(text == "07/01/2021 17:00:00.000000" || text == "07/01/2021 14:00:00.000000" ||
                text == "07/01/2021 12:00:00.000000")
        << text;
    ++conversions;
  }
  setter.join();
  EXPECT_EQ("Test/Central", getTimeZone());
}
