/*
 * Checks JTime, a microsecond count, from its arithmetic to its text forms and its two clocks.
 * Fixed answers stand in tables walked by one loop, with SCOPED_TRACE naming the row that fails.
 * The text tests send month-first dates through the UTC and local parsers and read results back
 * through the matching writers. Local conversions depend on a rule taken from TZ for the whole
 * process, so those tests set TZ through ScopedEnv and hand it resetForTests, which lets one run
 * try several rules. Clock readings have no fixed answer and are bracketed between two others.
 */
#include "kvapi/kvutils/jtime/JTime.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "kvapi/kvutils/jtime/PosixTzRule.h"
#include "platform/kernel/systime.h"
#include "tests/support/ScopedEnv.h"

namespace {

// The JTime count at the Unix epoch: adding it to a count of Unix microseconds gives a JTime
// value, as the clock test below does.
constexpr uint64_t kFirstValid = 11644473600000000;  // 1970-01-01 00:00:00 UTC
// kFirstValid plus 2147483647 seconds and 999999 microseconds, so the whole of the last 32-bit
// second is still valid.
constexpr uint64_t kLastValid = 13791957247999999;   // 2038-01-19 03:14:07.999999 UTC

// The result is a JTime value, counted from JTime's own zero and not from 1970. Seconds are
// narrowed to 32 bits, so arguments must lie between 1970 and 2038.
uint64_t unixMicroseconds(int64_t seconds, uint64_t microseconds = 0) {
  return JTime::fromTimeT(static_cast<int32_t>(seconds)).value + microseconds;
}

TEST(JTime, ValidRangeIsNineteenSeventyToTheLast32BitSecond) {
  EXPECT_EQ(kFirstValid, JTime::fromTimeT(0).value);
  // fromTimeT has whole seconds only, so INT32_MAX lands on the first microsecond of the last
  // valid second, 999999 below kLastValid.
  EXPECT_EQ(kLastValid + 1 - 1000000, JTime::fromTimeT(INT32_MAX).value);
  const struct {
    uint64_t value;
    bool valid;
  } cases[] = {{0, false},         {kFirstValid - 1, false}, {kFirstValid, true},
               {kLastValid, true}, {kLastValid + 1, false},  {UINT64_MAX, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.valid, JTime(c.value).isValid());
  }
}

TEST(JTime, ConstructorsAndConversions) {
  const JTime t(5, 250);
  EXPECT_EQ(5000250u, t.value);
  EXPECT_EQ(5000u, t.toMilliseconds());
  EXPECT_EQ(5u, t.toSeconds());
  EXPECT_EQ(250u, t.microsecondRemainder());
  EXPECT_EQ(1500000u, JTime::fromMilliseconds(1500).value);
  EXPECT_EQ(0u, JTime::kZero.value);
  EXPECT_EQ(UINT64_MAX, JTime::kMax.value);
}

// Results saturate instead of wrapping: 3 + -5 gives 0, and all ones minus -2 stays all ones. The
// INT64_MIN rows matter because its magnitude, 2^63, does not fit in an int64_t; negating the
// delta as a signed number would overflow, yet 0 minus INT64_MIN must give exactly 2^63.
TEST(JTime, ClampedArithmeticStopsAtZeroAndAllOnes) {
  const struct {
    uint64_t start;
    bool add;
    int64_t delta;
    uint64_t expected;
  } cases[] = {
      {3, true, -5, 0},
      {UINT64_MAX, true, 1, UINT64_MAX},
      {10, true, -3, 7},
      {UINT64_MAX - 1, false, -2, UINT64_MAX},
      {5, false, 6, 0},
      {0, false, INT64_MIN, uint64_t{1} << 63},
      {uint64_t{1} << 63, true, INT64_MIN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.add ? " + " : " - ") << c.delta);
    JTime t(c.start);
    if (c.add)
      t.addClamped(c.delta);
    else
      t.subtractClamped(c.delta);
    EXPECT_EQ(c.expected, t.value);
  }
}

// A null pointer means the part is not wanted, and its amount moves down to the next part that is.
// Without hours, 1 h 2 min reads as 62 min; without seconds, 3 s 4 us reads as 3000004 us. With
// nothing smaller to take it, the rest is dropped: seconds alone give 3723 and lose the 4 us.
TEST(JTime, SplitKeepsPartsNotAskedForInTheNextSmallerOne) {
  const JTime d(3723000004);  // 1 h 2 min 3 s 4 us
  uint64_t h = 0, m = 0, s = 0, us = 0;
  d.split(&h, &m, &s, &us);
  EXPECT_EQ((std::array<uint64_t, 4>{1, 2, 3, 4}), (std::array<uint64_t, 4>{h, m, s, us}));
  d.split(nullptr, &m, &s, &us);
  EXPECT_EQ((std::array<uint64_t, 3>{62, 3, 4}), (std::array<uint64_t, 3>{m, s, us}));
  d.split(&h, &m, nullptr, &us);
  EXPECT_EQ((std::array<uint64_t, 3>{1, 2, 3000004}), (std::array<uint64_t, 3>{h, m, us}));
  d.split(nullptr, nullptr, &s, nullptr);
  EXPECT_EQ(3723u, s);
}

// The size counts the terminator. Date, time and fraction take 26 characters, so 27 bytes hold
// them and 30 are needed once the three of UTC are added. At 29 the suffix is left out whole, not
// cut to two letters. Smaller sizes cut the text itself: 11 leaves the ten characters of the date,
// 1 leaves an empty string.
TEST(JTime, FormatAppendsUtcOnlyWhenItFits) {
  const JTime t(unixMicroseconds(1135506030, 123));  // 2005-12-25 10:20:30.000123 UTC
  const struct {
    int size;
    const char* expected;
  } cases[] = {{30, "12/25/2005 10:20:30.000123UTC"},
               {29, "12/25/2005 10:20:30.000123"},
               {27, "12/25/2005 10:20:30.000123"},
               {11, "12/25/2005"},
               {1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    t.format(buffer, c.size);
    EXPECT_STREQ(c.expected, buffer);
    // The first byte past the stated room must keep its fill, or format wrote beyond the size it
    // was given.
    EXPECT_EQ('x', buffer[c.size]);
  }
  EXPECT_EQ("12/25/2005 10:20:30.000123UTC", t.toString());
  EXPECT_EQ("10:20:30 25/12/2005", t.toClockDateString());
}

TEST(JTime, DecimalTextRoundTrips) {
  JTime t(kLastValid);
  EXPECT_EQ("13791957247999999", t.toDecimalString());
  t.fromDecimalString("18446744073709551615");
  EXPECT_EQ(UINT64_MAX, t.value);
  t.fromDecimalString(" 42");
  EXPECT_EQ(42u, t.value);
  // Text without a number leaves the old value in place, so a caller can't tell this failure from
  // a text that repeats the value.
  t.fromDecimalString("none");
  EXPECT_EQ(42u, t.value);
}

// The rows just past the end of the range go over by a second, a minute, an hour, a day and a
// month in turn, so a comparison that overlooks one field shows up. The field rows each put a
// single part just outside its own limits, such as minute 60 or microsecond 1000000.
TEST(JTime, ParseUTCAcceptsOnlyCompleteTextsInTheValidRange) {
  const struct {
    const char* text;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"1/2/2003 4:05:06.7", true, unixMicroseconds(1041480306, 7)},  // microseconds, not tenths
      {"01/01/1970 00:00:00.0", true, kFirstValid},
      {"01/19/2038 03:14:07.999999", true, kLastValid},
      {"2/29/2004 12:00:00.0", true, unixMicroseconds(1078056000)},
      {"01/19/2038 03:14:08.0", false, 0},
      {"01/19/2038 03:15:00.0", false, 0},
      {"01/19/2038 04:00:00.0", false, 0},
      {"01/20/2038 00:00:00.0", false, 0},
      {"02/01/2038 00:00:00.0", false, 0},
      {"12/31/1969 23:59:59.0", false, 0},
      {"1/2/2003 4:05:06", false, 0},  // six fields
      {"10:20:30 25/12/2005", false, 0},
      {"13/2/2003 4:05:06.0", false, 0},
      {"1/32/2003 4:05:06.0", false, 0},
      {"1/2/2003 24:05:06.0", false, 0},
      {"1/2/2003 4:60:06.0", false, 0},
      {"1/2/2003 4:05:60.0", false, 0},
      {"1/2/2003 4:05:06.1000000", false, 0},
      {"1/2/2003 4:05:06.-1", false, 0},
      {"4294967297/2/2003 4:05:06.0", false, 0},  // wraps to month 1 as a 32-bit int
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JTime out(99);
    EXPECT_EQ(c.ok, JTime::parseUTC(c.text, out));
    // The 99 put in beforehand proves that a refused text sets the result to 0 rather than leaving
    // it alone.
    EXPECT_EQ(c.value, out.value);
  }
}

// The -1 marks show that six matched fields are not enough to store even the first one. The
// accepted text has a leading space and a trailing word, so neither makes the check fail.
TEST(JTime, ValidateTimeTextStoresFieldsOnlyOnSuccess) {
  int f[7] = {-1, -1, -1, -1, -1, -1, -1};
  EXPECT_FALSE(JTime::validateTimeText("1/2/2003 4:05:06", f[0], f[1], f[2], f[3], f[4], f[5], f[6]));
  EXPECT_EQ(-1, f[0]);
  EXPECT_TRUE(JTime::validateTimeText(" 12/31/2037 23:59:59.999999 tail", f[0], f[1], f[2], f[3], f[4], f[5], f[6]));
  EXPECT_EQ((std::array<int, 7>{12, 31, 2037, 23, 59, 59, 999999}),
            (std::array<int, 7>{f[0], f[1], f[2], f[3], f[4], f[5], f[6]}));
}

TEST(JTime, ToUTCStringRejectsTimesOutsideTheValidRange) {
  const struct {
    uint64_t value;
    bool ok;
    const char* text;
  } cases[] = {{kLastValid, true, "01/19/2038 03:14:07.999999UTC"},
               {kFirstValid, true, "01/01/1970 00:00:00.000000UTC"},
               {kLastValid + 1, false, ""},
               {kFirstValid - 1, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A refused time must empty the string, so old text can't pass for a result.
    std::string out = "stale";
    EXPECT_EQ(c.ok, JTime::toUTCString(JTime(c.value), out));
    EXPECT_EQ(c.text, out);
  }
}

TEST(JTime, UtcTextConstructionAndAssignment) {
  // The constructor reads the clock-first, day-first form that parseUTC refuses; the assignment
  // below takes the month-first form with microseconds.
  EXPECT_EQ(unixMicroseconds(1135506030), JTime("10:20:30 25/12/2005").value);
  JTime t;
  t = "1/2/2003 4:05:06.7";
  EXPECT_EQ(unixMicroseconds(1041480306, 7), t.value);
}

TEST(JTime, LocalTextsFollowTheTzRule) {
  // Central European time: one hour ahead of UTC, two in summer. Noon on 1 July is therefore 10:00
  // UTC, and in January local midnight is 23:00 UTC of the day before.
  ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", &PosixTzRule::resetForTests);
  JTime out;
  EXPECT_TRUE(JTime::parseLocal("7/1/2025 12:00:00.5", out));
  EXPECT_EQ(unixMicroseconds(1751364000, 5), out.value);  // 10:00 UTC
  std::string text;
  EXPECT_TRUE(JTime::toLocalString(out, text));
  EXPECT_EQ("07/01/2025 12:00:00.000005", text);

  // Local midnight of 1970-01-01 is an hour before the valid range.
  EXPECT_FALSE(JTime::parseLocal("1/1/1970 00:00:00.0", out));
  // Unlike parseUTC, a refusal here still stores the converted time, one hour or 3600000000 us
  // before the range. Callers must go by the returned flag.
  EXPECT_EQ(kFirstValid - 3600000000, out.value);
  EXPECT_FALSE(JTime::toLocalString(JTime(kLastValid + 1), text));
  EXPECT_EQ("", text);
}

// The range is tested after conversion to UTC. Five hours behind, 22:14:07 on the 18th is the last
// valid second, while 03:14:07 on the 19th reads as valid but lies five hours past it.
TEST(JTime, ParseLocalRejectsALocalTimeAfterTheLastUtcSecond) {
  ScopedEnv tz("TZ", "EST5EDT", &PosixTzRule::resetForTests);
  JTime out;
  EXPECT_FALSE(JTime::parseLocal("1/19/2038 03:14:07.0", out));  // 08:14:07 UTC
  EXPECT_FALSE(out.isValid());
  EXPECT_TRUE(JTime::parseLocal("1/18/2038 22:14:07.0", out));
  EXPECT_EQ(kLastValid - 999999, out.value);
}

TEST(JTime, WithoutTzLocalTextsAreUtc) {
  ScopedEnv tz("TZ", nullptr, &PosixTzRule::resetForTests);
  JTime local, utc;
  EXPECT_TRUE(JTime::parseLocal("1/2/2003 4:05:06.7", local));
  EXPECT_TRUE(JTime::parseUTC("1/2/2003 4:05:06.7", utc));
  EXPECT_EQ(utc.value, local.value);
  std::string text;
  EXPECT_TRUE(JTime::toLocalString(local, text));
  EXPECT_EQ("01/02/2003 04:05:06.000007", text);
}

TEST(JTime, NowFollowsTheSystemClock) {
  using namespace std::chrono;
  const auto sinceUnixEpoch = [] {
    return static_cast<uint64_t>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
  };
  const uint64_t before = sinceUnixEpoch() + kFirstValid;
  const uint64_t now = JTime::now().value;
  const uint64_t after = sinceUnixEpoch() + kFirstValid;
  // One millisecond of slack on either side allows for the two clocks being read or rounded
  // differently.
  EXPECT_GE(now + 1000, before);
  EXPECT_LE(now, after + 1000);
}

TEST(JTime, PreciseNowIsTheExactScaledCounter) {
  LARGE_INTEGER frequency, first, last;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  // Microseconds per tick as a fixed-point number with 32 fraction bits. At 10 MHz a tick is 0.1
  // us, and the division truncates 429496729.6 to 429496729.
  const auto factor = static_cast<unsigned __int128>((uint64_t{1000000} << 32) / frequency.QuadPart);
  const auto scaled = [&](const LARGE_INTEGER& count) {
    // The product needs 128 bits: it grows by about 1000000 * 2^32 a second, so 64 bits would
    // overflow after some 4295 seconds of counting, whatever the frequency.
    return static_cast<uint64_t>((static_cast<unsigned __int128>(count.QuadPart) * factor) >> 32);
  };
  QueryPerformanceCounter(&first);
  const uint64_t precise = JTime::preciseNow().value;
  QueryPerformanceCounter(&last);
  // No slack is allowed here. The bracket holds because scaling keeps the order of counts,
  // provided preciseNow truncates the same way.
  EXPECT_LE(scaled(first), precise);
  EXPECT_GE(scaled(last), precise);
}

TEST(JTime, PreciseNowIsMonotonicAndCountsMicroseconds) {
  uint64_t previous = JTime::preciseNow().value;
  for (int i = 0; i < 10000; ++i) {
    const uint64_t next = JTime::preciseNow().value;
    ASSERT_GE(next, previous);
    previous = next;
  }
  // The steady clock starts before the precise one and is read after it, so its interval encloses
  // the measured one and bounds it from above, with 100 us to spare. The 20000 us sleep bounds it
  // from below.
  const auto steadyStart = std::chrono::steady_clock::now();
  const uint64_t start = JTime::preciseNow().value;
  JTime::sleep(JTime(20000));
  const uint64_t elapsed = JTime::preciseNow().value - start;
  const auto steadyElapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - steadyStart).count();
  EXPECT_GE(elapsed, 20000u);
  EXPECT_LE(elapsed, static_cast<uint64_t>(steadyElapsed) + 100);
}

}  // namespace
