// CivilCalendar.h - day counts of the proleptic Gregorian calendar, for the time conversions.
//
// Days count from 1970-01-01 (day 0, a Thursday). The functions accept any year whose day count
// fits in 64 bits, so callers normalise out-of-range calendar fields (month 13, day 0, hour 25)
// by converting them to a day or second count and back.
#pragma once

#include <cstdint>

struct CivilDate {
  int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};

// a / b rounded towards minus infinity. REQUIRES: b > 0.
constexpr int64_t floorDivide(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// a - b * floorDivide(a, b): in [0, b). REQUIRES: b > 0.
constexpr int64_t floorModulo(int64_t a, int64_t b) { return a - b * floorDivide(a, b); }

constexpr bool isLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// REQUIRES: month 1-12.
constexpr int daysInMonth(int64_t year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The day count of year-month-day. A month outside 1-12 counts into the neighbouring years
// (month 13 is January of the next year) and a day outside the month into the neighbouring
// months (day 0 is the last day of the month before).
constexpr int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year += floorDivide(month - 1, 12);
  const int64_t m = floorModulo(month - 1, 12) + 1;
  // Count from 0000-03-01 so that the leap day ends each 400-year era's year.
  const int64_t y = m <= 2 ? year - 1 : year;
  const int64_t era = floorDivide(y, 400);
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468 + (day - 1);
}

// The calendar date of a day count.
constexpr CivilDate civilFromDays(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = floorDivide(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 0 = Sunday ... 6 = Saturday.
constexpr int weekdayFromDays(int64_t days) { return static_cast<int>(floorModulo(days + 4, 7)); }
