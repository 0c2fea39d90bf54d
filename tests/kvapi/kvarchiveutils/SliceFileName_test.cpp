// Tests of slice file names: composing, parsing over a table of good and malformed names, and
// the inverse relation of the two.
#include <gtest/gtest.h>

#include <random>

#include "ArchiveFixtures.h"
#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "tests/support/LogCapture.h"

namespace {

using archive_test::utc;

// Checks ArchiveUnit's naming scheme in both directions. A name is made of start date and time,
// end date and time and the byte count, joined by dashes at fixed positions and followed by the
// extension. Composing is checked against literal names, parsing against a table of good and bad
// ones, and a random round trip then ties the two together. Times carry microseconds, so nothing
// is lost on the way.
const std::string kExample = "20061003-120000000000-20061003-121500500000-000123456789.asf";

TEST(SliceFileName, ComposesTheDocumentedExample) {
  EXPECT_EQ(kExample,
            ArchiveUnit::computeFileName(".asf", utc(2006, 10, 3, 12), utc(2006, 10, 3, 12, 15, 0, 500000), 123456789));
}

TEST(SliceFileName, OversizedFilesGetALongerNameAndAWarning) {
  ScopedLogCapture capture;
  // The size is padded to 12 digits but never cut: this one needs 13, so the name grows by one
  // character and a warning is logged.
  const std::string name = ArchiveUnit::computeFileName(".mp3", utc(2006, 1, 1), utc(2006, 1, 2), 1000000000000ull);
  EXPECT_EQ("20060101-000000000000-20060102-000000000000-1000000000000.mp3", name);
  const auto lines = capture->linesContaining("ArchiveUnit::computeFileName() - Size of file " + name +
                                              " too big: 1000000000000 bytes");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(9, lines[0].level);
  EXPECT_TRUE(capture->linesContaining("too big").size() == 1);
  // The largest size that fits 12 digits adds no warning, so the count below stays at 1.
  ArchiveUnit::computeFileName(".mp3", utc(2006, 1, 1), utc(2006, 1, 2), 999999999999ull);
  EXPECT_EQ(1u, capture->linesContaining("too big").size());
}

TEST(SliceFileName, ParsesOnlyWellFormedNames) {
  // Replaces one character of the good example. It is used on positions 8, 21, 30 and 43, the
  // dashes, and 56, the dot.
  const auto with = [](size_t at, char c) {
    std::string name = kExample;
    name[at] = c;
    return name;
  };
  // With 56 characters before the dot, a three-letter extension gives 60, the shortest length
  // accepted here; longer extensions pass. Numbers are read up to the first character that is not
  // a digit, so the size "00012345678x" is accepted, while month "a0" reads as 0 and fails the
  // range check.
  const struct {
    std::string name;
    bool parses;
  } cases[] = {
      {kExample, true},
      {"20061003-120000000000-20061003-121500500000-000123456789.mp3", true},
      {"20061003-120000000000-20061003-121500500000-000123456789.a", false},   // 58 characters
      {"20061003-120000000000-20061003-121500500000-000123456789.as", false},  // 59 characters
      {"20061003-120000000000-20061003-121500500000-000123456789", false},     // no extension
      {"20061003-120000000000-20061003-121500500000-000123456789.asfv2", true},
      {with(8, '_'), false},
      {with(21, '_'), false},
      {with(30, '_'), false},
      {with(43, '_'), false},
      {with(56, '_'), false},
      {"19011231-000000000000-20061003-121500500000-000123456789.asf", false},  // year 1901
      {"19020101-000000000000-20061003-121500500000-000123456789.asf", true},   // year 1902
      {"20060003-120000000000-20061003-121500500000-000123456789.asf", false},  // month 00
      {"20061303-120000000000-20061003-121500500000-000123456789.asf", false},  // month 13
      {"20061000-120000000000-20061003-121500500000-000123456789.asf", false},  // day 00
      {"20061032-120000000000-20061003-121500500000-000123456789.asf", false},  // day 32
      {"20061003-240000000000-20061003-121500500000-000123456789.asf", false},  // hour 24
      {"20061003-126000000000-20061003-121500500000-000123456789.asf", false},  // minute 60
      {"20061003-120060000000-20061003-121500500000-000123456789.asf", false},  // second 60
      {"20061003-120000000000-20061003-125900500000-000123456789.asf", true},
      {"20061003-120000000000-20061003-121500500000-xxxxxxxxxxxx.asf", false},  // size not a number
      {"20061003-120000000000-20061003-121500500000-00012345678x.asf", true},   // number stops at x
      {"2006a003-120000000000-20061003-121500500000-000123456789.asf", false},  // month reads as 0
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting values that differ from each other and from real results. On failure the size must
    // still be 3, so it may only be stored once the name has been accepted.
    JTime start(1);
    JTime end(2);
    uint64_t size = 3;
    EXPECT_EQ(c.parses, ArchiveUnit::parseFileName(c.name, start, end, size));
    if (!c.parses) {
      EXPECT_EQ(3u, size);  // outputs untouched on failure
    }
  }
  JTime start, end;
  uint64_t size = 0;
  ASSERT_TRUE(ArchiveUnit::parseFileName(kExample, start, end, size));
  EXPECT_EQ(utc(2006, 10, 3, 12).value, start.value);
  EXPECT_EQ(utc(2006, 10, 3, 12, 15, 0, 500000).value, end.value);
  EXPECT_EQ(123456789u, size);
}

// The date needs exactly 8 characters and the time 12. Letters in the microsecond part do not
// cause a rejection.
TEST(SliceFileName, DateTimeFields) {
  const struct {
    const char* date;
    const char* time;
    bool parses;
  } cases[] = {
      {"20061003", "120000000000", true}, {"2006100", "120000000000", false}, {"20061003", "12000000000", false},
      {"20061003", "235959999999", true}, {"20061003", "1200000000xx", true},  // microseconds as written
  };
  for (const auto& c : cases) {
    JTime out;
    EXPECT_EQ(c.parses, ArchiveUnit::parseDateTime(c.date, c.time, out)) << c.date << " " << c.time;
  }
  JTime out;
  // The last six digits are microseconds, so 000012 adds 12 to noon.
  ASSERT_TRUE(ArchiveUnit::parseDateTime("20061003", "120000000012", out));
  EXPECT_EQ(utc(2006, 10, 3, 12, 0, 0, 12).value, out.value);
}

TEST(SliceFileName, ComposeAndParseAreInverse) {
  // The fixed seed gives the same names on every run, so a failure can be repeated.
  std::mt19937_64 random(1906);
  // 1902 is the earliest year the parser accepts; an earlier start would make the round trip fail.
  const uint64_t first = utc(1902, 1, 1).value;
  const uint64_t last = utc(2038, 1, 19).value;
  for (int i = 0; i < 500; ++i) {
    const JTime start(first + random() % (last - first));
    // Drawn independently of start, so the end often lies before it; parsing does not demand an
    // order.
    const JTime end(first + random() % (last - first));
    // Kept below 10^12 so that it fits 12 digits. A longer size would push the dot away from
    // position 56, where the parser expects it.
    const uint64_t size = random() % 1000000000000ull;
    const std::string name = ArchiveUnit::computeFileName(i % 2 ? ".asf" : ".mp3", start, end, size);
    JTime s, e;
    uint64_t n = 0;
    ASSERT_TRUE(ArchiveUnit::parseFileName(name, s, e, n)) << name;
    EXPECT_EQ(start.value, s.value) << name;
    EXPECT_EQ(end.value, e.value) << name;
    EXPECT_EQ(size, n) << name;
  }
}

}  // namespace
