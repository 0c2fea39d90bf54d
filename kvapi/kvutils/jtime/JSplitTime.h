// JSplitTime.h - a JTime with its calendar fields, in UTC (JUTCSplitTime) or local time
// (JLocalSplitTime, the local-time rules of the process, LocalZone.h).
//
// fromTime sets the fields from `value`: a value outside 1901-12-13 20:45:52 .. 2038-01-19
// 03:14:07.999999 UTC gives the fields of the nearer end of that range. toTime sets `value` from
// the fields and keeps the microseconds `value` held; fields out of their ranges count into the
// next larger ones (month 13 is January of the next year, hour 25 is 01:00 of the next day), and
// toTime then sets the fields again from the new value, so they always read in range. A time
// whose fields lie outside the convertible range keeps its exact `value` (clamped to 0 and all
// ones), which isValid then rejects.
//
// Text form read by the constructors from text: "hh:mm:ss DD/MM/YYYY" (day first) when the text
// has four characters or more and its third is ':'; otherwise "MM/DD/YYYY hh:mm:ss.uuuuuu" (month
// first, the last field counts microseconds). Missing fields keep their defaults, 01/01/1601
// 00:00:00.000000; nothing is checked (JTime::validateTimeText checks).
//
// Thread safety: a split time is a value owned by one thread. Local conversions read the process
// rules of LocalZone, which any thread may use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kvapi/kvutils/jtime/JTime.h"

class JSplitTime : public JTime {
 public:
  virtual ~JSplitTime() = default;

  // The fields from `value`.
  virtual void fromTime() = 0;
  // `value` from the fields, then the fields from `value`.
  virtual void toTime() = 0;

  // `value` = JTime::now(), then fromTime.
  void setNow();
  // Clamped as JTime::addClamped, then fromTime.
  void add(int64_t microseconds);
  void add(const JTime& duration);
  void subtract(int64_t microseconds);
  void subtract(const JTime& duration);

  // Moves to the next (roundUp) or current (roundDown) multiple of the period's largest whole
  // unit: with a period of h >= 1 hours the next or last hour of day that is a multiple of h at
  // 00:00 (roundUp reaching 24 gives midnight of the next day); else with m >= 1 minutes the
  // next or last multiple of m minutes at second 0 (60 gives the next full hour); else with the
  // period's s = 1-59 whole seconds the next or last multiple of s seconds (60 gives the next
  // full minute). roundUp of an aligned time moves a full step. The microseconds are kept; the
  // change is a clamped add of whole seconds, then fromTime. A period without a whole second
  // changes nothing.
  void roundUp(const JTime& period);
  void roundDown(const JTime& period);

  // Writes "MM/DD/YYYY hh:mm:ss.uuuuuu" in the split time's own zone, cut to size - 1 characters
  // and terminated; size 0 or less writes nothing.
  void format(char* buffer, int size) const;

  int year() const { return fields.year; }
  int month() const { return fields.month; }  // 1-12
  int day() const { return fields.day; }
  int hour() const { return fields.hour; }
  int minute() const { return fields.minute; }
  int second() const { return fields.second; }
  int microsecond() const { return static_cast<int>(microsecondRemainder()); }

  // "UTC", or the zone abbreviation of the last local conversion.
  std::string zoneName = "UTC";

 protected:
  struct Fields {
    int year, month, day, hour, minute, second;
  };

  explicit JSplitTime(const JTime& time) : JTime(time) {}
  JSplitTime(int month, int day, int year, int hour, int minute, int second, int microsecond);
  explicit JSplitTime(std::string_view text);

  // Signed seconds since 1970 of `value` clamped to the convertible range.
  int32_t convertibleSeconds() const;
  // The fields of a count of seconds since 1970.
  void setFields(int64_t seconds);
  // Seconds since 1970 of the fields, as if they were UTC.
  int64_t fieldSeconds() const;
  // `value` = (seconds + 11644473600) * 1000000 + the microseconds held, clamped to 0 and all ones.
  void setSeconds(int64_t secondsSince1970);

  Fields fields;

 private:
  void roundTo(const JTime& period, bool up);
};

class JUTCSplitTime : public JSplitTime {
 public:
  explicit JUTCSplitTime(const JTime& time);
  JUTCSplitTime(int month, int day, int year, int hour, int minute, int second, int microsecond);
  explicit JUTCSplitTime(std::string_view text);

  void fromTime() override;
  void toTime() override;
};

// Local fields follow LocalZone (the rule of TZ until a zone is set); toTime lets the rules decide
// whether daylight time is in force, as LocalZone::toUtc does (a repeated hour reads as its first
// occurrence, a skipped hour as the hour after it). During an inserted leap second of a zone
// with leap records the second reads 60.
class JLocalSplitTime : public JSplitTime {
 public:
  explicit JLocalSplitTime(const JTime& time);
  JLocalSplitTime(int month, int day, int year, int hour, int minute, int second, int microsecond);
  explicit JLocalSplitTime(std::string_view text);

  void fromTime() override;
  void toTime() override;
};
