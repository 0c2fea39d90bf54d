// UnixSeconds.h - seconds since 1970 of a UTC date and time, from the standard library's
// calendar: a reference for the time conversions that does not share their arithmetic.
#pragma once

#include <chrono>
#include <cstdint>

inline int64_t unixSeconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year(year) / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
  return int64_t{date.time_since_epoch().count()} * 86400 + hour * 3600 + minute * 60 + second;
}
