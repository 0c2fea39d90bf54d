// DateText.cpp - the proleptic Gregorian calendar from day 0 = 1899-12-30, and the date notation.
#include "platform/com/automation/DateText.h"

#include <cmath>
#include <string>
#include <vector>

namespace kvcom {

namespace {

// Converts between DATE values, calendar fields and text. Formatting goes through splitDate and
// then builds the words; parsing cuts the text into words, fills a DateParts and leaves the range
// checks to joinDate. Both directions count days from 1970-01-01 internally and shift by this
// constant to reach day 0.
constexpr int64_t kDay0FromUnixEpoch = -25569;  // 1899-12-30 counted from 1970-01-01
constexpr int kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (any year), and back.
int64_t daysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March, so a leap day falls at the end of the year and January and
  // February belong to the year before.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // The term 153 * m + 2 over 5 gives the days before month m, with March as 0. For 1899-12-30, m
  // is 9: 275 days before December, plus 29, is day 304. Era 4 and year 299 then lead to -25569.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, DateParts& parts) {
  days += 719468;
  // Division truncates toward zero, so negative days are shifted first to round down to the right
  // era.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days gathered so far, so that dividing by 365 does not run into the next
  // year near a year's end.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  parts.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  parts.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  parts.year = static_cast<int>(yearOfEra + era * 400 + (parts.month <= 2));
}

int daysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // `month` must be 1 to 12, as it indexes the table.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::u16string number(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return std::u16string(text.begin(), text.end());
}

std::vector<std::u16string_view> words(std::u16string_view text) {
  std::vector<std::u16string_view> found;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u' ' || text[i] == u'\t') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && text[i] != u' ' && text[i] != u'\t') ++i;
    found.push_back(text.substr(start, i - start));
  }
  return found;
}

// The numbers of `word` split at `separator`, each of 1 to 4 digits; their digit counts too.
bool fields(std::u16string_view word, char16_t separator, std::vector<int>& values, std::vector<size_t>& widths) {
  // Starts with one open field; each separator opens another. The limit of 4 digits keeps values
  // at 9999 or less, so the sum cannot overflow.
  values.assign(1, 0);
  widths.assign(1, 0);
  for (const char16_t c : word) {
    if (c == separator) {
      values.push_back(0);
      widths.push_back(0);
    } else if (c >= u'0' && c <= u'9' && widths.back() < 4) {
      values.back() = values.back() * 10 + (c - u'0');
      ++widths.back();
    } else {
      return false;
    }
  }
  // An empty field, as in "1//2003" or a trailing separator, rejects the word.
  for (const size_t width : widths)
    if (width == 0) return false;
  return true;
}

bool readDate(std::u16string_view word, DateParts& parts) {
  std::vector<int> values;
  std::vector<size_t> widths;
  // The digit counts tell the two notations apart and turn away two-digit years. `parts` is
  // written only after a full match, so a word that is no date leaves the day 0 default for a time
  // alone.
  if (fields(word, u'/', values, widths) && values.size() == 3 && widths[0] <= 2 && widths[1] <= 2 && widths[2] >= 3) {
    parts.month = values[0];
    parts.day = values[1];
    parts.year = values[2];
    return true;
  }
  if (fields(word, u'-', values, widths) && values.size() == 3 && widths[0] == 4 && widths[1] <= 2 && widths[2] <= 2) {
    parts.year = values[0];
    parts.month = values[1];
    parts.day = values[2];
    return true;
  }
  return false;
}

bool isWord(std::u16string_view word, std::u16string_view upper) {
  if (word.size() != upper.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    // Folds ASCII letters only, so `upper` must already be in upper case.
    const char16_t c = word[i] >= u'a' && word[i] <= u'z' ? static_cast<char16_t>(word[i] - 0x20) : word[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// A time word and, when `marker` is not empty, its AM or PM word.
bool readTime(std::u16string_view word, std::u16string_view marker, DateParts& parts) {
  std::vector<int> values;
  std::vector<size_t> widths;
  if (!fields(word, u':', values, widths) || values.size() < 2 || values.size() > 3 || widths[0] > 2) return false;
  for (size_t i = 1; i < values.size(); ++i)
    if (widths[i] != 2) return false;
  parts.hour = values[0];
  parts.minute = values[1];
  parts.second = values.size() == 3 ? values[2] : 0;
  if (marker.empty()) return true;
  const bool pm = isWord(marker, u"PM");
  if (!pm && !isWord(marker, u"AM")) return false;
  if (parts.hour < 1 || parts.hour > 12) return false;
  // The remainder turns 12 into 0 first: 12 AM is hour 0, 12 PM is 12 and 5 PM is 17.
  parts.hour = parts.hour % 12 + (pm ? 12 : 0);
  return true;
}

}  // namespace

// Both comparisons are false for NaN, so it is rejected as well.
bool dateInRange(DATE date) { return date > -657435.0 && date < 2958466.0; }

std::optional<DateParts> splitDate(DATE date) {
  if (!dateInRange(date)) return std::nullopt;
  double whole;
  // The sign belongs to the day alone; the fraction always counts forward from midnight. So -1.25
  // is 1899-12-29 at 06:00, not 18:00 two days before day 0.
  const double fraction = std::fabs(std::modf(date, &whole));
  int64_t days = static_cast<int64_t>(whole);
  int64_t seconds = std::llround(fraction * kSecondsPerDay);
  // Rounding can reach a full 86400 seconds, which would read as hour 24, so it carries into the
  // next day.
  if (seconds == kSecondsPerDay) {
    ++days;
    seconds = 0;
  }
  DateParts parts{};
  civilFromDays(days + kDay0FromUnixEpoch, parts);
  // Checked again because the carry can push the last moment of 9999 into year 10000.
  if (parts.year < 100 || parts.year > 9999) return std::nullopt;
  parts.hour = static_cast<int>(seconds / 3600);
  parts.minute = static_cast<int>(seconds / 60 % 60);
  parts.second = static_cast<int>(seconds % 60);
  return parts;
}

std::optional<DATE> joinDate(const DateParts& parts) {
  // The month is tested before daysInMonth uses it as an index.
  if (parts.year < 100 || parts.year > 9999 || parts.month < 1 || parts.month > 12 || parts.day < 1 ||
      parts.day > daysInMonth(parts.year, parts.month) || parts.hour < 0 || parts.hour > 23 || parts.minute < 0 ||
      parts.minute > 59 || parts.second < 0 || parts.second > 59)
    return std::nullopt;
  const double days = static_cast<double>(daysFromCivil(parts.year, parts.month, parts.day) - kDay0FromUnixEpoch);
  const double time = (parts.hour * 3600 + parts.minute * 60 + parts.second) / double{kSecondsPerDay};
  // Mirrors splitDate: before day 0 the time is subtracted, so day -1 at 06:00 gives -1.25.
  return days < 0 ? days - time : days + time;
}

std::optional<std::u16string> formatDate(DATE date) {
  const std::optional<DateParts> parts = splitDate(date);
  if (!parts) return std::nullopt;
  const bool day0 = parts->year == 1899 && parts->month == 12 && parts->day == 30;
  const bool midnight = parts->hour == 0 && parts->minute == 0 && parts->second == 0;
  std::u16string text;
  if (!day0) text = number(parts->month, 1) + u"/" + number(parts->day, 1) + u"/" + number(parts->year, 1);
  // Day 0 shows its time even at midnight, otherwise the text would be empty. So 1.5 gives
  // "12/31/1899 12:00:00 PM" and 1 gives "12/31/1899".
  if (day0 || !midnight) {
    if (!text.empty()) text += u' ';
    // Hours 0 and 12 both show as 12.
    const int hour = parts->hour % 12 == 0 ? 12 : parts->hour % 12;
    text += number(hour, 1) + u":" + number(parts->minute, 2) + u":" + number(parts->second, 2) +
            (parts->hour < 12 ? u" AM" : u" PM");
  }
  return text;
}

std::optional<DATE> parseDate(std::u16string_view text) {
  const std::vector<std::u16string_view> found = words(text);
  // Defaults to midnight on day 0, so a missing date or time needs no further handling.
  DateParts parts{1899, 12, 30, 0, 0, 0};
  size_t next = 0;
  if (next < found.size() && readDate(found[next], parts)) ++next;
  if (next < found.size()) {
    // Whatever word follows the time is taken as its marker, so anything but AM or PM there fails
    // the parse.
    const std::u16string_view marker = next + 1 < found.size() ? found[next + 1] : std::u16string_view();
    if (!readTime(found[next], marker, parts)) return std::nullopt;
    next += marker.empty() ? 1 : 2;
  }
  // Blank text and words left over are both rejected.
  if (next == 0 || next != found.size()) return std::nullopt;
  return joinDate(parts);
}

}  // namespace kvcom
