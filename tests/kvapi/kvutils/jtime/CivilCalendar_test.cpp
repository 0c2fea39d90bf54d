/*
 * Checks the conversions between civil dates and day numbers counted from 1970-01-01. Both
 * directions and the weekday are compared with std::chrono day by day, far days are converted
 * there and back, and fields out of range must equal the normal date they stand for.
 */
#include "kvapi/kvutils/jtime/CivilCalendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(CivilCalendar, AgreesWithTheStandardCalendarOverEightCenturies) {
  using namespace std::chrono;
  const int64_t first = daysFromCivil(1600, 1, 1);
  const int64_t last = daysFromCivil(2400, 12, 31);
  ASSERT_EQ(sys_days(year(1600) / January / 1).time_since_epoch().count(), first);
  for (int64_t d = first; d <= last; ++d) {
    const year_month_day expected{sys_days(days(d))};
    const CivilDate date = civilFromDays(d);
    ASSERT_EQ(static_cast<int>(expected.year()), date.year) << d;
    ASSERT_EQ(static_cast<unsigned>(expected.month()), static_cast<unsigned>(date.month)) << d;
    ASSERT_EQ(static_cast<unsigned>(expected.day()), static_cast<unsigned>(date.day)) << d;
    ASSERT_EQ(d, daysFromCivil(date.year, date.month, date.day));
    ASSERT_EQ(weekday(sys_days(days(d))).c_encoding(), static_cast<unsigned>(weekdayFromDays(d))) << d;
  }
}

TEST(CivilCalendar, FarDaysRoundTrip) {
  // A billion days either way lies far outside the centuries compared above, so here the two
  // functions can be checked only against each other.
  for (int64_t d : {int64_t{-1000000000}, int64_t{-719469}, int64_t{-719468}, int64_t{1000000000}}) {
    SCOPED_TRACE(d);
    const CivilDate date = civilFromDays(d);
    EXPECT_EQ(d, daysFromCivil(date.year, date.month, date.day));
  }
}

TEST(CivilCalendar, FieldsOutOfRangeCountIntoTheNeighbours) {
  // Month 0 is December of the year before. Day -364 lies 365 days before 1 January 2005, and as
  // 2004 has 366 days that is 2 January 2004.
  const struct {
    int64_t year, month, day;
    int64_t sameYear, sameMonth, sameDay;
  } cases[] = {{2005, 13, 1, 2006, 1, 1},  {2005, 0, 1, 2004, 12, 1},   {2005, -23, 1, 2003, 1, 1},
               {2005, 3, 0, 2005, 2, 28},  {2004, 3, 0, 2004, 2, 29},   {2005, 2, 29, 2005, 3, 1},
               {2005, 1, 366, 2006, 1, 1}, {2005, 1, -364, 2004, 1, 2}, {1900, 2, 29, 1900, 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(daysFromCivil(c.sameYear, c.sameMonth, c.sameDay), daysFromCivil(c.year, c.month, c.day));
  }
}

}  // namespace
