/*
 * Checks the reading of POSIX TZ rules and the conversions they drive in both directions. Rule
 * texts go through parse, and instants written as calendar fields become Unix seconds, so a
 * conversion is compared as a plain sum of seconds. The samples sit on both sides of a change, one
 * second apart, where an error in offset, week or change time shows. The last test goes through
 * the process-wide rule, which depends on TZ and has to be reset with each new value.
 */
#include "kvapi/kvutils/jtime/PosixTzRule.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedEnv.h"
#include "tests/support/UnixSeconds.h"

namespace {

// Calendar fields without a zone: the same type holds UTC and local times, and the table column
// says which is meant.
struct Civil {
  int year, month, day, hour, minute, second;
};

int64_t seconds(const Civil& c) { return unixSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second); }

// ASSERT can't be used in a function that returns a value, so a text that does not parse is
// reported and a default rule returned, which lets the remaining rows run.
PosixTzRule parsed(const char* text) {
  const std::optional<PosixTzRule> rule = PosixTzRule::parse(text);
  EXPECT_TRUE(rule.has_value()) << text;
  return rule.value_or(PosixTzRule());
}

TEST(PosixTzRule, ReadsEveryRuleForm) {
  // The daylight change falls two hours before midnight of Sunday 30 March 2025, at 22:00 on
  // Saturday. With the offset of -3 hours that is 01:00 UTC on the 30th.
  constexpr const char* kGreenland = "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1";  // negative change times
  // Daylight time starts in October and ends in April, so the start lies after the end within a
  // year and both January and December are daylight time.
  constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";         // daylight time over new year
  // The fourth Thursday of March 2025 is the 27th; 26 hours after its midnight is 02:00 on Friday,
  // or 00:00 UTC on the 28th.
  constexpr const char* kIsrael = "IST-2IDT,M3.4.4/26,M10.5.0";           // change time past 24 h
  // J60 is March 1 in any year. The plain 300 counts from zero and includes February 29, so its
  // date moves by a day in leap years.
  constexpr const char* kDayForms = "AAA0BBB,J60/0,300/0";                // Jn skips February 29, n counts it
  const struct {
    const char* rule;
    Civil utc;
    // Seconds to add to UTC, the opposite sign of the rule text: JST-9 gives +32400 and NST3:30
    // gives -12600. A daylight name without an offset of its own is one hour ahead of standard
    // time, hence 7200 for CEST.
    int offset;
    bool daylight;
    const char* zone;
  } cases[] = {
      {"JST-9", {2025, 7, 1, 0, 0, 0}, 32400, false, "JST"},
      {"<+03>-3", {2025, 1, 1, 0, 0, 0}, 10800, false, "+03"},
      {"UTC0", {2025, 7, 1, 0, 0, 0}, 0, false, "UTC"},
      {"CET-1CEST", {2025, 4, 6, 0, 59, 59}, 3600, false, "CET"},  // default rules: first Sunday of April
      {"CET-1CEST", {2025, 4, 6, 1, 0, 0}, 7200, true, "CEST"},
      {"NST3:30NDT,M3.2.0,M11.1.0", {2025, 1, 1, 0, 0, 0}, -12600, false, "NST"},
      {"NST3:30NDT,M3.2.0,M11.1.0", {2025, 7, 1, 0, 0, 0}, -9000, true, "NDT"},
      {"EST+5EDT4,M3.2.0/2:00:00,M11.1.0/2:00:00", {2025, 3, 9, 6, 59, 59}, -18000, false, "EST"},
      {"EST+5EDT4,M3.2.0/2:00:00,M11.1.0/2:00:00", {2025, 3, 9, 7, 0, 0}, -14400, true, "EDT"},
      {kGreenland, {2025, 3, 30, 0, 59, 59}, -10800, false, "-03"},
      {kGreenland, {2025, 3, 30, 1, 0, 0}, -7200, true, "-02"},
      {kGreenland, {2025, 10, 26, 0, 59, 59}, -7200, true, "-02"},
      {kGreenland, {2025, 10, 26, 1, 0, 0}, -10800, false, "-03"},
      {kSydney, {2025, 1, 15, 0, 0, 0}, 39600, true, "AEDT"},
      {kSydney, {2025, 4, 5, 15, 59, 59}, 39600, true, "AEDT"},
      {kSydney, {2025, 4, 5, 16, 0, 0}, 36000, false, "AEST"},
      {kSydney, {2025, 10, 4, 15, 59, 59}, 36000, false, "AEST"},
      {kSydney, {2025, 10, 4, 16, 0, 0}, 39600, true, "AEDT"},
      {kSydney, {2025, 12, 31, 23, 0, 0}, 39600, true, "AEDT"},
      {kIsrael, {2025, 3, 27, 23, 59, 59}, 7200, false, "IST"},
      {kIsrael, {2025, 3, 28, 0, 0, 0}, 10800, true, "IDT"},
      {kDayForms, {2024, 2, 29, 23, 59, 59}, 0, false, "AAA"},
      {kDayForms, {2024, 3, 1, 0, 0, 0}, 3600, true, "BBB"},
      {kDayForms, {2025, 2, 28, 23, 59, 59}, 0, false, "AAA"},
      {kDayForms, {2025, 3, 1, 0, 0, 0}, 3600, true, "BBB"},
      {kDayForms, {2024, 10, 26, 22, 59, 59}, 3600, true, "BBB"},  // day 300 of a leap year: October 27
      {kDayForms, {2024, 10, 26, 23, 0, 0}, 0, false, "AAA"},
      {kDayForms, {2025, 10, 27, 22, 59, 59}, 3600, true, "BBB"},  // and of another year: October 28
      {kDayForms, {2025, 10, 27, 23, 0, 0}, 0, false, "AAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rule << " at " << c.utc.year << "-" << c.utc.month << "-" << c.utc.day << " "
                                    << c.utc.hour << ":" << c.utc.minute << ":" << c.utc.second);
    const PosixTzRule rule = parsed(c.rule);
    const PosixTzRule::Local local = rule.toLocal(seconds(c.utc));
    EXPECT_EQ(seconds(c.utc) + c.offset, local.seconds);
    EXPECT_EQ(c.daylight, local.daylight);
    EXPECT_EQ(c.zone, rule.abbreviation(local.daylight));
  }
}

TEST(PosixTzRule, ToUtcReadsRepeatedTimesAsTheFirstAndSkippedTimesWithTheOldOffset) {
  const struct {
    const char* rule;
    Civil local;
    Civil utc;
  } cases[] = {
      {"JST-9", {2025, 1, 1, 9, 0, 0}, {2025, 1, 1, 0, 0, 0}},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", {2025, 1, 15, 12, 0, 0}, {2025, 1, 15, 1, 0, 0}},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", {2025, 10, 5, 2, 30, 0}, {2025, 10, 4, 16, 30, 0}},        // skipped
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", {2025, 4, 6, 2, 30, 0}, {2025, 4, 5, 15, 30, 0}},          // repeated
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", {2025, 3, 29, 22, 30, 0}, {2025, 3, 30, 1, 30, 0}},    // skipped
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", {2025, 10, 25, 22, 30, 0}, {2025, 10, 26, 0, 30, 0}},  // repeated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rule << " local " << c.local.month << "/" << c.local.day << " " << c.local.hour
                                    << ":" << c.local.minute);
    // A time in the repeated hour has two answers and the daylight one, which comes first, is
    // taken: 02:30 on 6 April in Sydney uses +11 and gives 15:30 UTC. A time in the skipped hour
    // has none, so the offset before the change is used: 02:30 on 5 October with +10 gives 16:30
    // UTC, which shows as 03:30 on the clock.
    EXPECT_EQ(seconds(c.utc), parsed(c.rule).toUtc(seconds(c.local)));
  }
}

// A rule must fit to its last character, so a closing comma or space is refused. The rest break
// one part each: a name under three letters, a change without its partner, or a number just past
// its limit, such as month 13, week 6, weekday 7, J0, day 366 or 168 hours. The final text has an
// offset too long for an integer type and must not wrap into a valid one.
TEST(PosixTzRule, RejectsTextsThatAreNotRules) {
  for (const char* text : {"",
                           "UTC",
                           "Europe/Paris",
                           ":Europe/Paris",
                           "AB1",
                           "CET-",
                           "CET-1CEST,M3.5.0",
                           "CET-1CEST,M13.1.0,M10.5.0",
                           "CET-1CEST,M3.6.0,M10.5.0",
                           "CET-1CEST,M3.5.7,M10.5.0",
                           "CET-1CEST,M3.5,M10.5.0",
                           "CET-1CEST,J0,J365",
                           "CET-1CEST,366,100",
                           "CET-1CEST,M3.5.0/168,M10.5.0",
                           "CET-1CEST,M3.5.0,M10.5.0,",
                           "CET-25",
                           "CET-1:60",
                           "CET-1:00:60",
                           "CET-1 ",
                           "CET-1CEST-",
                           "<+03-3",
                           "<+0>-3",
                           "C3T-1",
                           "CET99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(PosixTzRule::parse(text).has_value());
  }
}

// TZ that is unset, empty or unreadable falls back to UTC instead of failing, and that includes a
// zone name such as Europe/Paris.
TEST(PosixTzRule, ProcessRuleIsTzOrUtc) {
  const struct {
    const char* tz;
    const char* zone;
    int offset;
  } cases[] = {{nullptr, "UTC", 0},        {"", "UTC", 0},
               {"Europe/Paris", "UTC", 0}, {"CET-1CEST,M3.5.0", "UTC", 0},
               {"JST-9", "JST", 32400},    {"CET-1CEST,M3.5.0,M10.5.0/3", "CEST", 7200}};
  // July is chosen so that the last row also shows that daylight time is applied: 7200 seconds,
  // where winter would give 3600.
  const int64_t summer = unixSeconds(2025, 7, 1, 0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz ? c.tz : "(unset)");
    ScopedEnv env("TZ", c.tz, &PosixTzRule::resetForTests);
    const PosixTzRule::Local local = PosixTzRule::current().toLocal(summer);
    EXPECT_EQ(summer + c.offset, local.seconds);
    EXPECT_EQ(c.zone, PosixTzRule::current().abbreviation(local.daylight));
  }
}

}  // namespace
