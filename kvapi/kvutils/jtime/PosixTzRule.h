// PosixTzRule.h - a POSIX TZ rule and the conversions between UTC and the local time it defines.
//
// Local time is defined only by the rule text of the TZ environment variable; zone data files
// are never read. Rule form (POSIX, with the extended transition times of RFC 8536):
//
//   std offset [dst [offset] [,start[/time],end[/time]]]
//
// - std, dst: three or more letters, or "<" three or more letters, digits, '+' or '-' ">";
// - offset: [+|-]hh[:mm[:ss]], hh 0-24, the time to add to local time to get UTC (so "CET-1" is
//   one hour east of Greenwich); the daylight offset defaults to one hour east of standard time;
// - start, end: "Jn" (1-365, February 29 never counted), "n" (0-365, counting February 29) or
//   "Mm.w.d" (month 1-12, week 1-5 where 5 is the last, weekday 0-6 with 0 = Sunday);
// - time: [+|-]hh[:mm[:ss]], hh 0-167, local time before the change; default 02:00:00.
// A rule that names a daylight zone without transition rules uses ",M4.1.0,M10.5.0". `parse`
// rejects any other text, text after the rule included; zone file names such as "Europe/Paris"
// or ":Europe/Paris" are not rules.
//
// Seconds are counted from 1970-01-01 00:00:00, of UTC or of local wall-clock time, in 64 bits.
//
// Thread safety: a rule is immutable after parse. current() may be called from any thread; the
// process rule is loaded once, on the first call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class PosixTzRule {
 public:
  // UTC: zone "UTC", offset 0, no daylight time.
  PosixTzRule();

  // The rule of `text`, or nothing when `text` is not a rule of the form above.
  static std::optional<PosixTzRule> parse(std::string_view text);

  // The process rule: that of TZ, read on the first call. UTC when TZ is unset, empty or not a
  // rule.
  static const PosixTzRule& current();
  // Reads TZ again into the process rule, for tests that change TZ.
  // REQUIRES: no other thread uses the process rule meanwhile.
  static void resetForTests();

  struct Local {
    int64_t seconds;  // local wall-clock seconds
    bool daylight;
  };
  Local toLocal(int64_t utcSeconds) const;

  // The UTC seconds of a local wall-clock time, whether or not daylight time is in force (the
  // rule decides). A time that occurs twice (the hour repeated when daylight time ends) is the
  // earlier instant; a time that never occurs (skipped when daylight time starts) is read with
  // the offset in force before the change, so 02:30 in a gap from 02:00 to 03:00 is 03:30 of
  // the new offset. Both are what reading with the offset before the change gives.
  int64_t toUtc(int64_t localSeconds) const;

  // The date and time of a change to or from daylight time, as the rule text gives it.
  struct Transition {
    enum class Kind : uint8_t { kJulian, kZeroBased, kMonthWeekDay } kind;
    int day;                   // Jn and n forms
    int month, week, weekday;  // Mm.w.d form
    int32_t time;              // seconds after local midnight, may be negative or past 24 h
  };

  // The zone abbreviation ("CET" or "CEST").
  const std::string& abbreviation(bool daylight) const { return daylight ? dstName : stdName; }

 private:
  static int64_t dayOf(const Transition& transition, int64_t year);
  // The UTC instant of `transition` in `year`, whose wall time is in the offset `before`.
  static int64_t instantOf(const Transition& transition, int64_t year, int32_t before);
  bool isDaylight(int64_t utcSeconds) const;

  std::string stdName;
  std::string dstName;
  int32_t stdOffset;  // seconds east of UTC: local = UTC + offset
  int32_t dstOffset;
  bool hasDaylight;
  Transition start;
  Transition end;
};
