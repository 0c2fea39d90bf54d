/*
 * Keeps a microsecond count and its calendar fields in step, using signed seconds since 1970 as
 * the common form between them. Reading goes from `value` through convertibleSeconds to setFields;
 * writing goes from fieldSeconds to setSeconds and then reads back, which normalises the fields.
 * The base constructors leave the pair unfinished, with only the microseconds in `value`, so each
 * derived constructor must finish with fromTime or toTime. Arithmetic and rounding change `value`
 * first and then call the virtual fromTime, which selects UTC or local rules.
 */
#include "kvapi/kvutils/jtime/JSplitTime.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "kvapi/kvutils/core/ScanIntegers.h"
#include "kvapi/kvutils/jtime/CivilCalendar.h"
#include "kvapi/kvutils/jtime/LocalZone.h"

// Parks the microseconds in `value`, where setSeconds later picks them up. The conversion waits
// for the derived constructor because a virtual call from here would not reach the derived class.
JSplitTime::JSplitTime(int month, int day, int year, int hour, int minute, int second, int microsecond)
    : JTime(static_cast<uint64_t>(int64_t{microsecond})), fields{year, month, day, hour, minute, second} {}

JSplitTime::JSplitTime(std::string_view text) : fields{1601, 1, 1, 0, 0, 0} {
  int microsecond = 0;
  Fields& f = fields;
  // The size test guards the read of the third character. The clock-first form has no microsecond
  // field, so that stays 0.
  if (text.size() >= 4 && text[2] == ':')
    scanIntegers(text, "%d:%d:%d %d/%d/%d", {&f.hour, &f.minute, &f.second, &f.day, &f.month, &f.year});
  else
    scanIntegers(text, "%d/%d/%d %d:%d:%d.%d",
                 {&f.month, &f.day, &f.year, &f.hour, &f.minute, &f.second, &microsecond});
  value = static_cast<uint64_t>(int64_t{microsecond});
}

int32_t JSplitTime::convertibleSeconds() const {
  const int64_t clamped = static_cast<int64_t>(std::clamp(value, kConvertibleFirst, kValidLast));
  // The clamp makes the result fit int32_t exactly, from -2147483648 to 2147483647. Rounding down
  // matters before 1970: one microsecond earlier gives -1, read as 23:59:59 with 999999
  // microseconds.
  return static_cast<int32_t>(floorDivide(clamped - static_cast<int64_t>(kValidFirst), 1000000));
}

void JSplitTime::setFields(int64_t seconds) {
  // Flooring keeps the second of day in 0-86399 for negative counts too: -1 gives day -1 and
  // second 86399, which is 1969-12-31 23:59:59.
  const int64_t days = floorDivide(seconds, 86400);
  const int secondOfDay = static_cast<int>(seconds - days * 86400);
  const CivilDate date = civilFromDays(days);
  fields = {static_cast<int>(date.year), date.month,      date.day, secondOfDay / 3600,
            secondOfDay / 60 % 60,       secondOfDay % 60};
}

int64_t JSplitTime::fieldSeconds() const {
  return daysFromCivil(fields.year, fields.month, fields.day) * 86400 + int64_t{fields.hour} * 3600 +
         int64_t{fields.minute} * 60 + fields.second;
}

void JSplitTime::setSeconds(int64_t secondsSince1970) {
  // Must be read before `value` is overwritten, since the fields hold no microseconds.
  const uint64_t microsecond = microsecondRemainder();
  const int64_t since1601 = secondsSince1970 + kSecondsFrom1601To1970;
  if (since1601 < 0)
    value = 0;
  else if (static_cast<uint64_t>(since1601) > (UINT64_MAX - microsecond) / 1000000)
    value = UINT64_MAX;
  else
    value = static_cast<uint64_t>(since1601) * 1000000 + microsecond;
}

void JSplitTime::setNow() {
  value = now().value;
  fromTime();
}

void JSplitTime::add(int64_t microseconds) {
  addClamped(microseconds);
  fromTime();
}

void JSplitTime::add(const JTime& duration) {
  // Passes the unsigned magnitude directly, so durations above INT64_MAX keep their size.
  moveClamped(duration.value, false);
  fromTime();
}

void JSplitTime::subtract(int64_t microseconds) {
  subtractClamped(microseconds);
  fromTime();
}

void JSplitTime::subtract(const JTime& duration) {
  moveClamped(duration.value, true);
  fromTime();
}

void JSplitTime::roundUp(const JTime& period) { roundTo(period, true); }

void JSplitTime::roundDown(const JTime& period) { roundTo(period, false); }

// Works out a target second of the day and adds the distance to it. Rounding 13:47:20 up by 15
// minutes: n = 47 / 15 + 1 = 4, target = 46800 + 60 * 60 = 50400, the current second is 49640, so
// 760 seconds are added and the result is 14:00:00.
void JSplitTime::roundTo(const JTime& period, bool up) {
  uint64_t hours, minutes, seconds;
  period.split(&hours, &minutes, &seconds, nullptr);
  // Only the largest unit of the period counts: hours of the day, else minutes of the hour, else
  // seconds of the minute. `limit` units reach the next larger unit.
  const struct {
    uint64_t step;
    int current;
    int64_t unit;
    uint64_t limit;
  } levels[] = {{hours, fields.hour, 3600, 24}, {minutes, fields.minute, 60, 60}, {seconds, fields.second, 1, 60}};
  int64_t start = 0;  // second of day where the counting unit starts
  for (const auto& level : levels) {
    if (level.step != 0) {
      // The limit stops a step at the next larger unit: 22:00 rounded up by 7 hours has n = 4, and
      // 28 is cut to 24, midnight.
      const uint64_t n = static_cast<uint64_t>(level.current) / level.step + (up ? 1 : 0);
      const int64_t target = start + static_cast<int64_t>(std::min(level.step * n, level.limit)) * level.unit;
      const int64_t secondOfDay = (int64_t{fields.hour} * 60 + fields.minute) * 60 + fields.second;
      add((target - secondOfDay) * 1000000);
      return;
    }
    // Carries the larger units into the base, so minutes count from the current hour and seconds
    // from the current minute.
    start += level.current * level.unit;
  }
}

void JSplitTime::format(char* buffer, int size) const {
  if (size <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(size), "%02d/%02d/%04d %02d:%02d:%02d.%06d", month(), day(), year(), hour(),
                minute(), second(), microsecond());
}

JUTCSplitTime::JUTCSplitTime(const JTime& time) : JSplitTime(time) { fromTime(); }

JUTCSplitTime::JUTCSplitTime(int month, int day, int year, int hour, int minute, int second, int microsecond)
    : JSplitTime(month, day, year, hour, minute, second, microsecond) {
  toTime();
}

JUTCSplitTime::JUTCSplitTime(std::string_view text) : JSplitTime(text) { toTime(); }

void JUTCSplitTime::fromTime() { setFields(convertibleSeconds()); }

void JUTCSplitTime::toTime() {
  setSeconds(fieldSeconds());
  // Reading back normalises the fields: 02/31/2023 becomes 03/03/2023.
  fromTime();
}

JLocalSplitTime::JLocalSplitTime(const JTime& time) : JSplitTime(time) { fromTime(); }

JLocalSplitTime::JLocalSplitTime(int month, int day, int year, int hour, int minute, int second, int microsecond)
    : JSplitTime(month, day, year, hour, minute, second, microsecond) {
  toTime();
}

JLocalSplitTime::JLocalSplitTime(std::string_view text) : JSplitTime(text) { toTime(); }

void JLocalSplitTime::fromTime() {
  LocalZone::Local local = LocalZone::toLocal(convertibleSeconds());
  setFields(local.seconds);
  // setFields yields at most 59, so the leap second is added afterwards to let the second read 60.
  fields.second += local.leapSecond;
  zoneName = std::move(local.abbreviation);
}

void JLocalSplitTime::toTime() {
  setSeconds(LocalZone::toUtc(fieldSeconds()));
  fromTime();
}
