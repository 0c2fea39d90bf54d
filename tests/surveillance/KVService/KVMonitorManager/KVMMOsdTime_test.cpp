// Date and time placeholders: the two formatters with and without a time, the placeholder tests,
// and the expansion of a monitor's text.
#include "surveillance/KVService/KVMonitorManager/KVMMOsdTime.h"

#include <gtest/gtest.h>

#include <string>

#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/PosixTzRule.h"
#include "tests/support/ScopedEnv.h"

namespace {

using OsdTime = KVMMOsd::KVMMOsdTime;

// Checks how date and time placeholders are turned into text, first by the two formatters, then by
// the tests for current and video time, and last by the expansion of a whole monitor text. The
// fixture fixes the time zone to Central European rules before a test body runs, so local times
// come out the same on any machine. A zero time, or a video time outside the accepted years, shows
// dashes in place of digits.
class KVMMOsdTimeTest : public testing::Test {
 protected:
  // 5 March 2007 09:04:07.35 local time.
  static JTime sample() {
    // The arguments run month, day, year, hour, minute, second and microseconds. The 350000 is
    // there to show that tenths are cut and not rounded, giving .3.
    const JLocalSplitTime time(3, 5, 2007, 9, 4, 7, 350000);
    return JTime(time.value);
  }

  ScopedEnv zone{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3", &PosixTzRule::resetForTests};
};

TEST_F(KVMMOsdTimeTest, FormatsDatesAndTimes) {
  const OsdTime time(sample());
  // The braces matter: with parentheses this line would declare a function and not an object.
  const OsdTime none{JTime()};
  ASSERT_TRUE(none.isZero());
  ASSERT_FALSE(time.isZero());
  // Letters count in either case, and %y gives four digits just as %Y does. A letter the date
  // formatter does not know stays as written, including the time letters h and s, while %% becomes
  // one percent sign.
  const struct {
    const char* format;
    const char* date;
    const char* noDate;
  } dates[] = {{"%d/%m/%Y", "05/03/2007", "--/--/----"},
               {"%M.%D.%y", "03.05.2007", "--.--.----"},
               {"%m/%d/%y", "03/05/2007", "--/--/----"},
               {"%q %% 100%", "%q % 100%", "%q % 100%"},
               {"", "", ""},
               {"%h:%s", "%h:%s", "%h:%s"}};
  for (const auto& d : dates) {
    SCOPED_TRACE(d.format);
    EXPECT_EQ(d.date, time.formatDate(d.format));
    EXPECT_EQ(d.noDate, none.formatDate(d.format));
  }
  // Here %m means minutes, where in a date format it means the month. Tenths follow the seconds
  // unless the second argument is true. In %%s the first two characters are used up as a percent
  // sign, so the s remains plain text.
  const struct {
    const char* format;
    const char* tenths;
    const char* whole;
    const char* noTime;
  } times[] = {{"%h:%m:%s", "09:04:07.3", "09:04:07", "--:--:--"},
               {"%H.%M.%S", "09.04.07.3", "09.04.07", "--.--.--"},
               {"%d %y %", "%d %y %", "%d %y %", "%d %y %"},
               {"%%s", "%s", "%s", "%s"}};
  for (const auto& t : times) {
    SCOPED_TRACE(t.format);
    EXPECT_EQ(t.tenths, time.formatTime(t.format, false));
    EXPECT_EQ(t.whole, time.formatTime(t.format, true));
    EXPECT_EQ(t.noTime, none.formatTime(t.format, false));
  }
}

TEST_F(KVMMOsdTimeTest, HoursRunFrom0To23InLocalTime) {
  // With 990000 microseconds, rounding would carry into the next day. Cutting keeps 23:59:58.9.
  const JLocalSplitTime evening(7, 14, 2010, 23, 59, 58, 990000);
  EXPECT_EQ("23:59:58.9", OsdTime(JTime(evening.value)).formatTime("%h:%m:%s", false));
  const JUTCSplitTime utc(7, 14, 2010, 21, 59, 58, 990000);  // the same instant: CEST is UTC+2
  EXPECT_EQ("14/07/2010 23:59",
            OsdTime(JTime(utc.value)).formatDate("%d/%m/%y ") + OsdTime(JTime(utc.value)).formatTime("%h:%m", true));
}

TEST(KVMMOsdPlaceholders, CurrentAndVideoTimePairs) {
  // The letters d and t stand for the current time, c and v for the video time, in either case.
  // Pairs are read from the left, so %%d holds no placeholder, while %%%v is a percent sign
  // followed by %v.
  const struct {
    const char* text;
    bool current, video;
  } cases[] = {{"%d", true, false},       {"%T", true, false},   {"%t%c", true, true},   {"%V", false, true},
               {"%s", false, false},      {"%%d", false, false}, {"100%", false, false}, {"", false, false},
               {"d t c v", false, false}, {"%%%v", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.current, usesCurrentTime(c.text));
    EXPECT_EQ(c.video, usesVideoTime(c.text));
  }
  EXPECT_FALSE(usesCurrentTime(nullptr));
  EXPECT_FALSE(usesVideoTime(nullptr));
}

TEST_F(KVMMOsdTimeTest, ExpandsSourceNameCurrentTimeAndVideoTime) {
  // The current time may pass a second during the call: either side of it is right.
  const std::string before = "Gate " + OsdTime(JTime::now()).formatTime("%h:%m:%s", true);
  const std::string shown = expandOsdText("%s %t", "Gate", JTime(), "%d/%m/%y", "%h:%m:%s");
  const std::string after = "Gate " + OsdTime(JTime::now()).formatTime("%h:%m:%s", true);
  EXPECT_TRUE(shown == before || shown == after) << shown;

  // In the monitor's text %s is the source name, while in the time format it means seconds. Times
  // are expanded without tenths, so the .35 of the sample does not show.
  EXPECT_EQ("05/03/2007 09:04:07 50% x %q", expandOsdText("%v %C 50%% x %q", "Gate", sample(), "%d/%m/%y", "%h:%m:%s"));
  // Null formats do no harm here because the text has no placeholder that needs them.
  EXPECT_EQ("Gate", expandOsdText("%S", "Gate", sample(), nullptr, nullptr));
  EXPECT_EQ("", expandOsdText(nullptr, "Gate", sample(), "%d", "%h"));
  EXPECT_EQ(" x", expandOsdText("%s x", nullptr, sample(), "%d", "%h"));
  EXPECT_EQ("trailing %", expandOsdText("trailing %", "Gate", sample(), "%d", "%h"));
}

TEST_F(KVMMOsdTimeTest, VideoTimesOutsideTheYears1901To2999ShowAsDashes) {
  // Noon keeps both dates outside the accepted years in local time too, as the zone shifts them by
  // an hour or two at most.
  const JUTCSplitTime lateIn1900(12, 31, 1900, 12, 0, 0, 0);
  const JUTCSplitTime earlyIn3000(1, 1, 3000, 12, 0, 0, 0);
  const JTime cases[] = {JTime(),
                         JTime(1),
                         JTime(uint64_t{86400} * 1000000 * 100),
                         JTime(lateIn1900.value),
                         JTime(earlyIn3000.value),
                         JTime(uint64_t{13791957247999999} * 40)};
  for (const JTime& video : cases) {
    SCOPED_TRACE(video.value);
    EXPECT_EQ("--/--/---- --:--:--", expandOsdText("%v %c", "Gate", video, "%d/%m/%y", "%h:%m:%s"));
  }
  // A date inside the range starts with a digit, which shows that the dashes above come from the
  // range check and not from the format.
  EXPECT_NE('-', expandOsdText("%v", "Gate", sample(), "%d/%m/%y", "%h")[0]);
}

}  // namespace
