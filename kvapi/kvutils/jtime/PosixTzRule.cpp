/*
 * Parses a POSIX TZ text into offsets and two yearly transitions, and converts seconds in both
 * directions with them. PosixTzRule::parse drives a TzRuleReader over the text from left to right
 * and gives up at the first part that fails. Both conversions rest on isDaylight, which works out
 * the two changes of the year in question as UTC instants through instantOf and dayOf. The process
 * rule is a function-local static filled from TZ on first use; resetForTests overwrites it in
 * place, so references handed out by current see the new rule.
 */
#include "kvapi/kvutils/jtime/PosixTzRule.h"

#include <algorithm>
#include <cstdlib>

#include "kvapi/kvutils/jtime/CivilCalendar.h"

namespace {

constexpr int32_t kDefaultTransitionTime = 2 * 3600;
// The values follow the field order kind, day, month, week, weekday, time: here month 4, week 1,
// weekday 0 at 7200 seconds.
constexpr PosixTzRule::Transition kDefaultStart{
    PosixTzRule::Transition::Kind::kMonthWeekDay, 0, 4, 1, 0, kDefaultTransitionTime};
constexpr PosixTzRule::Transition kDefaultEnd{
    PosixTzRule::Transition::Kind::kMonthWeekDay, 0, 10, 5, 0, kDefaultTransitionTime};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the parts of a rule text from left to right; each read either consumes its part and
// returns true or returns false.
class TzRuleReader {
 public:
  explicit TzRuleReader(std::string_view text) : text(text) {}

  bool atEnd() const { return pos == text.size(); }
  bool next(char c) const { return pos < text.size() && text[pos] == c; }
  bool accept(char c) {
    if (!next(c)) return false;
    ++pos;
    return true;
  }

  // Without "<" the name stops at the first non-letter, so "CET-1" gives "CET" and leaves "-1" for
  // clock. Digits and signs count as part of the name just inside brackets, as in "<+03>-3". A
  // failed read does not restore pos, so the reader must not be used after one.
  bool name(std::string& out) {
    const bool quoted = accept('<');
    const size_t first = pos;
    while (pos < text.size() &&
           (isLetter(text[pos]) || (quoted && (isDigit(text[pos]) || text[pos] == '+' || text[pos] == '-'))))
      ++pos;
    const size_t length = pos - first;
    if (length < 3 || (quoted && !accept('>'))) return false;
    out.assign(text.substr(first, length));
    return true;
  }

  // [+|-]hh[:mm[:ss]] with hh up to maxHours, in seconds.
  bool clock(int maxHours, int32_t& seconds) {
    const bool negative = accept('-');
    if (!negative) accept('+');
    int hours = 0, minutes = 0, secs = 0;
    if (!number(0, maxHours, hours)) return false;
    // A colon commits to a number after it: "1:" fails instead of being read as one hour.
    if (accept(':') && (!number(0, 59, minutes) || (accept(':') && !number(0, 59, secs)))) return false;
    seconds = (hours * 60 + minutes) * 60 + secs;
    // The sign covers the whole value, so "-1:30" is -5400 and not -3600 plus 1800.
    if (negative) seconds = -seconds;
    return true;
  }

  // Jn | n | Mm.w.d, then [/time].
  bool transition(PosixTzRule::Transition& out) {
    using Kind = PosixTzRule::Transition::Kind;
    // Filled with the default time first, so a date without "/time" keeps 02:00:00.
    out = {Kind::kZeroBased, 0, 0, 0, 0, kDefaultTransitionTime};
    bool read;
    if (accept('J')) {
      out.kind = Kind::kJulian;
      read = number(1, 365, out.day);
    } else if (accept('M')) {
      out.kind = Kind::kMonthWeekDay;
      read =
          number(1, 12, out.month) && accept('.') && number(1, 5, out.week) && accept('.') && number(0, 6, out.weekday);
    } else {
      read = number(0, 365, out.day);
    }
    return read && (!accept('/') || clock(167, out.time));
  }

 private:
  // One or more decimal digits whose value lies in [min, max].
  bool number(int min, int max, int& out) {
    if (pos == text.size() || !isDigit(text[pos])) return false;
    int value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
      value = value * 10 + (text[pos] - '0');
      // Stopping at the first value above max keeps a long run of digits from overflowing int.
      if (value > max) return false;
    }
    if (value < min) return false;
    out = value;
    return true;
  }

  std::string_view text;
  size_t pos = 0;
};

PosixTzRule fromEnvironment() {
  const char* tz = std::getenv("TZ");
  // An unset TZ skips parse, since a string_view must not be built from null; an empty one fails
  // in parse for want of a name. Both end as the default UTC rule.
  return (tz ? PosixTzRule::parse(tz) : std::nullopt).value_or(PosixTzRule());
}

PosixTzRule& processRule() {
  // The language makes this initialization run once, even when several threads arrive together.
  static PosixTzRule rule = fromEnvironment();
  return rule;
}

}  // namespace

PosixTzRule::PosixTzRule()
    : stdName("UTC"), stdOffset(0), dstOffset(0), hasDaylight(false), start(kDefaultStart), end(kDefaultEnd) {}

std::optional<PosixTzRule> PosixTzRule::parse(std::string_view text) {
  TzRuleReader reader(text);
  PosixTzRule rule;
  int32_t west = 0;
  if (!reader.name(rule.stdName) || !reader.clock(24, west)) return std::nullopt;
  // The text counts offsets west of Greenwich and the fields count them east, hence the sign
  // change: "CET-1" reads as -3600 and is stored as 3600.
  rule.stdOffset = -west;
  if (reader.atEnd()) return rule;

  if (!reader.name(rule.dstName)) return std::nullopt;
  rule.hasDaylight = true;
  rule.dstOffset = rule.stdOffset + 3600;
  // Anything other than a comma here must be an explicit daylight offset; "CET-1CEST" alone keeps
  // the 7200 set above.
  if (!reader.atEnd() && !reader.next(',')) {
    if (!reader.clock(24, west)) return std::nullopt;
    rule.dstOffset = -west;
  }
  if (reader.atEnd()) return rule;  // the default transitions
  if (!reader.accept(',') || !reader.transition(rule.start) || !reader.accept(',') || !reader.transition(rule.end) ||
      !reader.atEnd())
    return std::nullopt;
  return rule;
}

const PosixTzRule& PosixTzRule::current() { return processRule(); }

void PosixTzRule::resetForTests() { processRule() = fromEnvironment(); }

int64_t PosixTzRule::dayOf(const Transition& transition, int64_t year) {
  const int64_t newYear = daysFromCivil(year, 1, 1);
  switch (transition.kind) {
    case Transition::Kind::kJulian:
      // Day 60 is March 1 in each year. In a leap year February 29 comes before it, so days from
      // 60 on move one further: J60 is newYear + 59 normally and newYear + 60 in a leap year.
      return newYear + transition.day - 1 + (isLeapYear(year) && transition.day >= 60 ? 1 : 0);
    case Transition::Kind::kZeroBased: return newYear + transition.day;
    case Transition::Kind::kMonthWeekDay: break;
  }
  const int64_t first = daysFromCivil(year, transition.month, 1);
  // Adding 7 before the remainder keeps it from going negative. For M10.5.0 in an October that
  // begins on a Monday, this gives 1 + 6 + 28 = 35, and the next line brings it back to 28. The
  // largest possible result is 35, so one step back of 7 days is enough in every month.
  int day = 1 + (transition.weekday - weekdayFromDays(first) + 7) % 7 + (transition.week - 1) * 7;
  if (day > daysInMonth(year, transition.month)) day -= 7;  // week 5: the last such weekday
  return first + day - 1;
}

// For "CET-1" a change at 02:00 is 7200 - 3600 = 3600, which is 01:00 UTC of that day.
int64_t PosixTzRule::instantOf(const Transition& transition, int64_t year, int32_t before) {
  return dayOf(transition, year) * 86400 + transition.time - before;
}

bool PosixTzRule::isDaylight(int64_t utcSeconds) const {
  // The year is taken in standard time, since near the new year the UTC year can differ from the
  // local one.
  const int64_t year = civilFromDays(floorDivide(utcSeconds + stdOffset, 86400)).year;
  // Each change is written in the wall time that it ends: the start in standard time, the end in
  // daylight time. Exchanging the offsets would shift both instants by the difference between
  // them.
  const int64_t begins = instantOf(start, year, stdOffset);
  const int64_t ends = instantOf(end, year, dstOffset);
  // The start instant already belongs to daylight time and the end instant no longer does.
  if (begins < ends) return begins <= utcSeconds && utcSeconds < ends;
  return !(ends <= utcSeconds && utcSeconds < begins);  // daylight time spans the new year
}

PosixTzRule::Local PosixTzRule::toLocal(int64_t utcSeconds) const {
  // hasDaylight must be tested first, because a rule without a daylight zone still holds the
  // default transitions.
  const bool daylight = hasDaylight && isDaylight(utcSeconds);
  return {utcSeconds + (daylight ? dstOffset : stdOffset), daylight};
}

int64_t PosixTzRule::toUtc(int64_t localSeconds) const {
  // Reads the time with both offsets and keeps the reading whose own instant agrees with the
  // offset used. With CET and CEST, 02:30 in the repeated hour fits both as 01:30 and 00:30 UTC,
  // and the smaller is taken. 02:30 in the skipped hour fits neither, and the larger, 01:30 UTC,
  // is the standard-time reading, shown as 03:30 CEST.
  const int64_t asStandard = localSeconds - stdOffset;
  if (!hasDaylight) return asStandard;
  const int64_t asDaylight = localSeconds - dstOffset;
  const bool standardFits = !isDaylight(asStandard);
  const bool daylightFits = isDaylight(asDaylight);
  if (standardFits && daylightFits) return std::min(asStandard, asDaylight);  // repeated
  if (standardFits) return asStandard;
  if (daylightFits) return asDaylight;
  return std::max(asStandard, asDaylight);  // skipped
}
