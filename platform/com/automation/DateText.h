// DateText.h - DATE values split into calendar fields and written in the English (United States)
// notation: "1/2/2003 4:05:06 PM".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/base/comtypes.h"

namespace kvcom {

struct DateParts {
  int year, month, day, hour, minute, second;
};

// Whether `date` lies in the years 100 to 9999: above -657435 (before 0100-01-01 ends) and below
// 2958466 (the day after 9999-12-31).
bool dateInRange(DATE date);
// The calendar fields of `date`, the time rounded to the nearest second; nothing outside the
// years 100 to 9999.
std::optional<DateParts> splitDate(DATE date);
// The DATE of `parts`; nothing for a field out of range (a year outside 100 to 9999, a day the
// month does not have, a time past 23:59:59).
std::optional<DATE> joinDate(const DateParts& parts);

// "M/D/YYYY h:mm:ss AM": the date alone when the time is midnight, the time alone on day 0
// (1899-12-30, so 0 reads "12:00:00 AM"). Nothing outside the years 100 to 9999.
std::optional<std::u16string> formatDate(DATE date);
// Reads a date, a time, or a date and a time, separated by blanks: dates "M/D/YYYY" (years of
// 3 or 4 digits) or "YYYY-MM-DD"; times "h:mm" or "h:mm:ss", in 24 hours or followed by "AM" or "PM" (any case,
// hours 1 to 12). A time alone lies on day 0. Rejects (nothing) other forms, two-digit years and
// fields out of range.
std::optional<DATE> parseDate(std::u16string_view text);

}  // namespace kvcom
