/*
 * Checks how a count of microseconds since 1601 is split into date and time fields, in UTC and in
 * the local zone that TZ describes, and how fields or text are turned back into a count. Expected
 * counts come from utc(), and fieldsOf() makes both sides comparable. The UTC tests cover
 * clamping, normalising, parsing, formatting, arithmetic and rounding. The local ones set TZ
 * through ScopedEnv before they build a time, since the zone rule has to be the one under test. A
 * final round trip ties both local directions together.
 */
#include "kvapi/kvutils/jtime/JSplitTime.h"

#include <gtest/gtest.h>

#include <array>

#include "kvapi/kvutils/jtime/PosixTzRule.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/UnixSeconds.h"

namespace {

// In POSIX notation the -1 means one hour ahead of UTC. Summer time begins on the last Sunday of
// March at 02:00, the default hour, and ends on the last Sunday of October at 03:00 summer time.
constexpr const char* kCet = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kEst = "EST5EDT";  // the default rules M4.1.0,M10.5.0 apply
// In microseconds, the unit of JTime.
constexpr uint64_t kHour = 3600000000;

struct Civil {
  int year, month, day, hour, minute, second;
};

// The JTime of a UTC date and time.
uint64_t utc(const Civil& c, uint64_t microsecond = 0) {
  // Adds the 11644473600 seconds between 1601-01-01 and 1970-01-01, so the start of 1970 becomes
  // 11644473600000000 microseconds.
  const int64_t seconds = unixSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second) + 11644473600;
  return static_cast<uint64_t>(seconds) * 1000000 + microsecond;
}

// Gathers the fields, largest unit first, so that one comparison covers all six and a failure
// prints them together.
std::array<int, 6> fieldsOf(const JSplitTime& t) {
  return {t.year(), t.month(), t.day(), t.hour(), t.minute(), t.second()};
}
std::array<int, 6> fieldsOf(const Civil& c) { return {c.year, c.month, c.day, c.hour, c.minute, c.second}; }

TEST(JSplitTime, UtcFieldsOfTimesClampedToTheConvertibleRange) {
  // The fields stop at the limits of signed 32-bit Unix seconds: 13791957248 - 11644473600 is
  // 2147483648, one too many, so 03:14:07 is shown again. The microseconds are not clamped and
  // remain the value modulo a million, which is 551615 for UINT64_MAX.
  const struct {
    uint64_t value;
    Civil fields;
    int microsecond;
  } cases[] = {
      {utc({1970, 1, 1, 0, 0, 0}), {1970, 1, 1, 0, 0, 0}, 0},
      {utc({1970, 1, 1, 0, 0, 0}) - 1, {1969, 12, 31, 23, 59, 59}, 999999},
      {utc({2005, 12, 25, 10, 20, 30}, 123), {2005, 12, 25, 10, 20, 30}, 123},
      {utc({2004, 2, 29, 23, 59, 59}), {2004, 2, 29, 23, 59, 59}, 0},
      {utc({2000, 12, 31, 23, 59, 59}, 999999), {2000, 12, 31, 23, 59, 59}, 999999},
      {13791957247999999, {2038, 1, 19, 3, 14, 7}, 999999},
      {13791957248000000, {2038, 1, 19, 3, 14, 7}, 0},
      {UINT64_MAX, {2038, 1, 19, 3, 14, 7}, 551615},
      {9496989952000000, {1901, 12, 13, 20, 45, 52}, 0},
      {9496989951999999, {1901, 12, 13, 20, 45, 52}, 999999},
      {0, {1901, 12, 13, 20, 45, 52}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const JUTCSplitTime t{JTime(c.value)};
    EXPECT_EQ(fieldsOf(c.fields), fieldsOf(t));
    EXPECT_EQ(c.microsecond, t.microsecond());
    // Clamping affects the fields only; the stored value stays as given.
    EXPECT_EQ(c.value, t.value);
    EXPECT_EQ("UTC", t.zoneName);
  }
}

TEST(JSplitTime, FieldConstructorNormalisesOutOfRangeFields) {
  // The constructor takes month, day, year, while Civil starts with the year. Excess carries
  // upwards: hour 24 on 31 December is midnight of 1 January, and second -1 is the last second of
  // the day before.
  const struct {
    int month, day, year, hour, minute, second;
    Civil expected;
  } cases[] = {
      {12, 25, 2005, 10, 20, 30, {2005, 12, 25, 10, 20, 30}}, {13, 1, 2005, 0, 0, 0, {2006, 1, 1, 0, 0, 0}},
      {0, 1, 2005, 0, 0, 0, {2004, 12, 1, 0, 0, 0}},          {2, 29, 2005, 0, 0, 0, {2005, 3, 1, 0, 0, 0}},
      {1, 0, 2005, 0, 0, 0, {2004, 12, 31, 0, 0, 0}},         {12, 31, 2005, 24, 0, 0, {2006, 1, 1, 0, 0, 0}},
      {1, 1, 2005, 0, 0, -1, {2004, 12, 31, 23, 59, 59}},     {1, 1, 2005, 0, 90, 0, {2005, 1, 1, 1, 30, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << "/" << c.year << " " << c.hour << ":" << c.minute
                                    << ":" << c.second);
    const JUTCSplitTime t(c.month, c.day, c.year, c.hour, c.minute, c.second, 250);
    EXPECT_EQ(utc(c.expected, 250), t.value);
    EXPECT_EQ(fieldsOf(c.expected), fieldsOf(t));
  }
}

TEST(JSplitTime, TextConstructorReadsBothFormsAndKeepsDefaults) {
  // The order of day and month depends on whether the time or the date comes first. The part after
  // the point is a count of microseconds, so ".7" is 7 and not 700000. Text that cannot be read
  // leaves the value at 0.
  const struct {
    const char* text;
    uint64_t value;
  } cases[] = {
      {"10:20:30 25/12/2005", utc({2005, 12, 25, 10, 20, 30})},  // day before month
      {"1/2/2003 4:05:06.7", utc({2003, 1, 2, 4, 5, 6}, 7)},     // month first, microseconds last
      {"12/25/2005", utc({2005, 12, 25, 0, 0, 0})},
      {"10:20", 37200000000},  // 1601-01-01 10:20:00
      {"", 0},
      {"junk", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, JUTCSplitTime(c.text).value);
  }
}

TEST(JSplitTime, FormatHasNoSuffix) {
  char text[64];
  JUTCSplitTime(JTime(utc({2005, 12, 25, 10, 20, 30}, 123))).format(text, sizeof text);
  EXPECT_STREQ("12/25/2005 10:20:30.000123", text);
  // The size includes the terminator: 11 bytes hold the ten characters of the date, and the rest
  // is cut off.
  JUTCSplitTime(JTime(utc({2005, 12, 25, 10, 20, 30}, 123))).format(text, 11);
  EXPECT_STREQ("12/25/2005", text);
}

TEST(JSplitTime, AddAndSubtractClampAndRefreshTheFields) {
  JUTCSplitTime t(12, 31, 2005, 23, 59, 59, 500000);
  // Half a second on top of 23:59:59.5 carries through every field into the new year.
  t.add(500000);
  EXPECT_EQ((std::array<int, 6>{2006, 1, 1, 0, 0, 0}), fieldsOf(t));
  t.subtract(JTime(1000000));
  EXPECT_EQ((std::array<int, 6>{2005, 12, 31, 23, 59, 59}), fieldsOf(t));
  // Subtracting a negative amount adds it, which undoes the step before.
  t.subtract(-int64_t{1000000});
  EXPECT_EQ((std::array<int, 6>{2006, 1, 1, 0, 0, 0}), fieldsOf(t));
  // The sum would overflow, so the value stops at its maximum instead of wrapping round. The
  // fields stop earlier, at their own limit in 2038.
  t.add(JTime::kMax);
  EXPECT_EQ(UINT64_MAX, t.value);
  EXPECT_EQ((std::array<int, 6>{2038, 1, 19, 3, 14, 7}), fieldsOf(t));
  t.subtract(JTime::kMax);
  EXPECT_EQ(0u, t.value);
  EXPECT_EQ((std::array<int, 6>{1901, 12, 13, 20, 45, 52}), fieldsOf(t));
  // INT64_MIN has no positive counterpart in 64 bits, so its size cannot be had by plain negation.
  // From 0 the result stays 0.
  t.add(INT64_MIN);
  EXPECT_EQ(0u, t.value);
}

TEST(JSplitTime, RoundUpAndDownByThePeriodsLargestUnit) {
  constexpr uint64_t kSecond = 1000000, kMinute = 60 * kSecond;
  // The period's largest whole unit decides and the rest of it is ignored: 90 seconds count as 1
  // minute, 90 minutes as 1 hour, 25 hours as 1 day. The matching field moves to a multiple of
  // that count and the smaller ones become zero. Multiples start afresh in the next larger unit,
  // so 22:00 by 5 hours goes up to midnight and not to 25:00. A period below one second changes
  // nothing.
  const struct {
    Civil start;
    uint64_t period;
    // The directions differ on a time that already fits: 10:30 by 15 minutes goes up a whole step
    // to 10:45 but stays put when rounded down.
    Civil up, down;
  } cases[] = {
      {{2005, 12, 25, 10, 17, 42}, 15 * kMinute, {2005, 12, 25, 10, 30, 0}, {2005, 12, 25, 10, 15, 0}},
      {{2005, 12, 25, 22, 0, 0}, 5 * kHour, {2005, 12, 26, 0, 0, 0}, {2005, 12, 25, 20, 0, 0}},
      {{2005, 12, 25, 10, 17, 42}, 90 * kSecond, {2005, 12, 25, 10, 18, 0}, {2005, 12, 25, 10, 17, 0}},
      {{2005, 12, 25, 10, 59, 30}, 15 * kMinute, {2005, 12, 25, 11, 0, 0}, {2005, 12, 25, 10, 45, 0}},
      {{2005, 12, 25, 10, 30, 0}, 15 * kMinute, {2005, 12, 25, 10, 45, 0}, {2005, 12, 25, 10, 30, 0}},
      {{2005, 12, 25, 10, 17, 42}, 20 * kSecond, {2005, 12, 25, 10, 18, 0}, {2005, 12, 25, 10, 17, 40}},
      {{2005, 12, 25, 10, 17, 42}, 7 * kSecond, {2005, 12, 25, 10, 17, 49}, {2005, 12, 25, 10, 17, 42}},
      {{2005, 12, 25, 10, 17, 42}, 90 * kMinute, {2005, 12, 25, 11, 0, 0}, {2005, 12, 25, 10, 0, 0}},
      {{2005, 12, 25, 10, 17, 42}, 25 * kHour, {2005, 12, 26, 0, 0, 0}, {2005, 12, 25, 0, 0, 0}},
      {{2005, 12, 31, 23, 59, 59}, kSecond, {2006, 1, 1, 0, 0, 0}, {2005, 12, 31, 23, 59, 59}},
      {{2005, 12, 25, 10, 17, 42}, 0, {2005, 12, 25, 10, 17, 42}, {2005, 12, 25, 10, 17, 42}},
      {{2005, 12, 25, 10, 17, 42}, kSecond / 2, {2005, 12, 25, 10, 17, 42}, {2005, 12, 25, 10, 17, 42}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.hour << ":" << c.start.minute << ":" << c.start.second << " by "
                                    << c.period << " us");
    // Rounding changes the object in place, so each direction gets its own. The 250 microseconds
    // are expected to survive although the seconds are cleared.
    JUTCSplitTime up{JTime(utc(c.start, 250))};
    up.roundUp(JTime(c.period));
    EXPECT_EQ(utc(c.up, 250), up.value);
    EXPECT_EQ(fieldsOf(c.up), fieldsOf(up));
    JUTCSplitTime down{JTime(utc(c.start, 250))};
    down.roundDown(JTime(c.period));
    EXPECT_EQ(utc(c.down, 250), down.value);
  }
}

TEST(JSplitTime, LocalIsUtcWithoutAUsableTz) {
  // None of these spells out a POSIX rule: a zone name such as Europe/Paris is not looked up, and
  // "CET" lacks an offset. All fall back to UTC.
  for (const char* tz : {static_cast<const char*>(nullptr), "", "Europe/Paris", ":Europe/Paris", "CET"}) {
    SCOPED_TRACE(tz ? tz : "(unset)");
    // The reset function goes along with the variable so that each case works with the rule of its
    // own TZ.
    ScopedEnv env("TZ", tz, &PosixTzRule::resetForTests);
    for (uint64_t value : {utc({2005, 1, 15, 12, 0, 0}, 7), utc({2005, 7, 1, 23, 59, 59})}) {
      const JLocalSplitTime local{JTime(value)};
      const JUTCSplitTime universal{JTime(value)};
      EXPECT_EQ(fieldsOf(universal), fieldsOf(local));
      EXPECT_EQ(universal.microsecond(), local.microsecond());
      EXPECT_EQ("UTC", local.zoneName);
      // With no daylight changes each local time is unique, so the fields must lead back to
      // exactly the same value.
      EXPECT_EQ(value, JLocalSplitTime(local.month(), local.day(), local.year(), local.hour(), local.minute(),
                                       local.second(), local.microsecond())
                           .value);
    }
  }
}

TEST(JSplitTime, LocalFieldsAcrossDaylightChanges) {
  // The pairs sit on either side of a change. At 01:00 UTC on 30 March the clock goes from
  // 01:59:59 to 03:00, and on 26 October from 02:59:59 back to 02:00. In the American zone the
  // spring change comes at 07:00 UTC and the autumn one at 06:00 UTC.
  const struct {
    const char* tz;
    Civil utcTime;
    Civil local;
    const char* zone;
  } cases[] = {
      {kCet, {2025, 1, 15, 12, 0, 0}, {2025, 1, 15, 13, 0, 0}, "CET"},
      {kCet, {2025, 3, 30, 0, 59, 59}, {2025, 3, 30, 1, 59, 59}, "CET"},
      {kCet, {2025, 3, 30, 1, 0, 0}, {2025, 3, 30, 3, 0, 0}, "CEST"},
      {kCet, {2025, 10, 26, 0, 59, 59}, {2025, 10, 26, 2, 59, 59}, "CEST"},
      {kCet, {2025, 10, 26, 1, 0, 0}, {2025, 10, 26, 2, 0, 0}, "CET"},
      {kCet, {2024, 3, 31, 1, 0, 0}, {2024, 3, 31, 3, 0, 0}, "CEST"},  // the last Sunday is the 31st
      {kEst, {2005, 4, 3, 6, 59, 59}, {2005, 4, 3, 1, 59, 59}, "EST"},
      {kEst, {2005, 4, 3, 7, 0, 0}, {2005, 4, 3, 3, 0, 0}, "EDT"},
      {kEst, {2005, 7, 1, 12, 0, 0}, {2005, 7, 1, 8, 0, 0}, "EDT"},
      {kEst, {2005, 10, 30, 5, 59, 59}, {2005, 10, 30, 1, 59, 59}, "EDT"},
      {kEst, {2005, 10, 30, 6, 0, 0}, {2005, 10, 30, 1, 0, 0}, "EST"},
      {kEst, {2005, 1, 1, 3, 0, 0}, {2004, 12, 31, 22, 0, 0}, "EST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tz << " at " << JTime(utc(c.utcTime)).toString());
    ScopedEnv env("TZ", c.tz, &PosixTzRule::resetForTests);
    const JLocalSplitTime t{JTime(utc(c.utcTime, 42))};
    EXPECT_EQ(fieldsOf(c.local), fieldsOf(t));
    EXPECT_EQ(42, t.microsecond());
    EXPECT_EQ(c.zone, t.zoneName);
  }
}

TEST(JSplitTime, LocalFieldsToTimeAcrossDaylightChanges) {
  // A skipped time is read with the offset valid before the change: 02:30 at one hour ahead is
  // 01:30 UTC, which is then shown as 03:30 CEST. A repeated time is taken as its first pass, in
  // summer time, so 02:30 on 26 October is 00:30 UTC.
  const struct {
    const char* tz;
    Civil local;
    Civil utcTime;
    Civil normalised;
    const char* zone;
  } cases[] = {
      {kCet, {2025, 3, 30, 1, 30, 0}, {2025, 3, 30, 0, 30, 0}, {2025, 3, 30, 1, 30, 0}, "CET"},
      {kCet, {2025, 3, 30, 2, 30, 0}, {2025, 3, 30, 1, 30, 0}, {2025, 3, 30, 3, 30, 0}, "CEST"},  // skipped
      {kCet, {2025, 3, 30, 3, 30, 0}, {2025, 3, 30, 1, 30, 0}, {2025, 3, 30, 3, 30, 0}, "CEST"},
      {kCet, {2025, 10, 26, 1, 59, 59}, {2025, 10, 25, 23, 59, 59}, {2025, 10, 26, 1, 59, 59}, "CEST"},
      {kCet, {2025, 10, 26, 2, 30, 0}, {2025, 10, 26, 0, 30, 0}, {2025, 10, 26, 2, 30, 0}, "CEST"},  // repeated
      {kCet, {2025, 10, 26, 3, 30, 0}, {2025, 10, 26, 2, 30, 0}, {2025, 10, 26, 3, 30, 0}, "CET"},
      {kEst, {2005, 4, 3, 1, 59, 59}, {2005, 4, 3, 6, 59, 59}, {2005, 4, 3, 1, 59, 59}, "EST"},
      {kEst, {2005, 4, 3, 2, 30, 0}, {2005, 4, 3, 7, 30, 0}, {2005, 4, 3, 3, 30, 0}, "EDT"},        // skipped
      {kEst, {2005, 10, 30, 1, 30, 0}, {2005, 10, 30, 5, 30, 0}, {2005, 10, 30, 1, 30, 0}, "EDT"},  // repeated
      {kEst, {2005, 10, 30, 2, 30, 0}, {2005, 10, 30, 7, 30, 0}, {2005, 10, 30, 2, 30, 0}, "EST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tz << " local " << c.local.month << "/" << c.local.day << " " << c.local.hour
                                    << ":" << c.local.minute << ":" << c.local.second);
    ScopedEnv env("TZ", c.tz, &PosixTzRule::resetForTests);
    const JLocalSplitTime t(c.local.month, c.local.day, c.local.year, c.local.hour, c.local.minute, c.local.second, 42);
    EXPECT_EQ(utc(c.utcTime, 42), t.value);
    // The fields are worked out again from the resulting instant, so a skipped time does not read
    // back as it was entered.
    EXPECT_EQ(fieldsOf(c.normalised), fieldsOf(t));
    EXPECT_EQ(c.zone, t.zoneName);
  }
}

// Every local wall time read back gives its instant, except the second pass through the repeated
// hour, which reads back as the first.
TEST(JSplitTime, LocalRoundTripThroughDaylightChangeDays) {
  ScopedEnv env("TZ", kCet, &PosixTzRule::resetForTests);
  for (const Civil& dayStart : {Civil{2025, 3, 29, 12, 0, 0}, Civil{2025, 10, 25, 12, 0, 0}}) {
    // Covers 36 hours from noon of the day before in steps of 15 minutes, so the change at 01:00
    // UTC lies well inside the range.
    for (uint64_t t = utc(dayStart); t < utc(dayStart) + 36 * kHour; t += 15 * 60000000) {
      SCOPED_TRACE(JTime(t).toString());
      const JLocalSplitTime local{JTime(t)};
      const JLocalSplitTime back(local.month(), local.day(), local.year(), local.hour(), local.minute(), local.second(),
                                 0);
      // The hour from 01:00 UTC, included, to 02:00, excluded, shows local times already used an
      // hour before.
      const bool secondPass = utc({2025, 10, 26, 1, 0, 0}) <= t && t < utc({2025, 10, 26, 2, 0, 0});
      // For example 01:15 UTC shows as 02:15 CET, but those fields are read as 02:15 CEST, which
      // is 00:15 UTC, one hour less.
      EXPECT_EQ(secondPass ? t - kHour : t, back.value);
      EXPECT_EQ(fieldsOf(local), fieldsOf(back));
    }
  }
}

}  // namespace
