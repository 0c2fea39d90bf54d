// JTime.h - the one type of points in time and durations: unsigned 64-bit microseconds.
//
// As a point in time a JTime counts microseconds from 1601-01-01 00:00:00 UTC (the epoch of the
// system file time); as a duration it is a plain count. Calendar fields come from the split
// times of JSplitTime.h. Calendar conversions go through a signed 32-bit count of seconds since
// 1970, so only 1901-12-13 20:45:52 to 2038-01-19 03:14:07 UTC convert (times outside are
// clamped to that range first), and only 1970-01-01 00:00:00 to 2038-01-19 03:14:07.999999 UTC
// is valid.
//
// Time texts are month first: "MM/DD/YYYY hh:mm:ss.uuuuuu", in UTC with the suffix "UTC" or in
// local time (the rules of LocalZone.h) without it.
//
// Thread safety: a JTime is a value owned by one thread. now, preciseNow and sleep may be called
// from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class JTime {
 public:
  constexpr JTime() : value(0) {}
  constexpr explicit JTime(uint64_t microseconds) : value(microseconds) {}
  constexpr JTime(uint64_t seconds, uint32_t microseconds) : value(seconds * 1000000 + microseconds) {}
  // The time of a UTC text read as JUTCSplitTime reads it (nothing is checked).
  explicit JTime(std::string_view utcText);
  JTime& operator=(std::string_view utcText);

  static constexpr JTime fromMilliseconds(uint64_t milliseconds) { return JTime(milliseconds * 1000); }
  // (seconds + 11644473600) * 1000000: the time of a C time_t.
  static constexpr JTime fromTimeT(int32_t secondsSince1970) {
    return JTime(static_cast<uint64_t>(int64_t{secondsSince1970} + kSecondsFrom1601To1970) * 1000000);
  }

  // The current UTC time, from the system file time.
  static JTime now();
  // A monotonic count of microseconds with an arbitrary origin, from the performance counter,
  // for measuring intervals.
  static JTime preciseNow();
  // Suspends the calling thread for `duration` in whole milliseconds (at most 2^32 - 2 ms).
  static void sleep(const JTime& duration);

  constexpr uint64_t toMilliseconds() const { return value / 1000; }
  constexpr uint64_t toSeconds() const { return value / 1000000; }
  constexpr uint32_t microsecondRemainder() const { return static_cast<uint32_t>(value % 1000000); }

  // Move `value` by `microseconds`; a result below 0 becomes 0 and one above the largest value
  // becomes all ones.
  void addClamped(int64_t microseconds);
  void subtractClamped(int64_t microseconds);

  // Breaks a duration into the parts whose pointers are given, largest first, each taken out of
  // the rest: parts not asked for stay in the next smaller part asked for (without hours a
  // duration of 62 minutes gives 62 minutes; without seconds they count in the microseconds).
  void split(uint64_t* hours, uint64_t* minutes, uint64_t* seconds, uint64_t* microseconds) const;

  // `value` lies in 1970-01-01 00:00:00 .. 2038-01-19 03:14:07.999999 UTC.
  constexpr bool isValid() const { return value >= kValidFirst && value <= kValidLast; }

  // Writes the UTC text "MM/DD/YYYY hh:mm:ss.uuuuuu" followed by "UTC" when those three
  // characters and the NUL still fit, cut to size - 1 characters and terminated; size 0 or less
  // writes nothing.
  void format(char* buffer, int size) const;
  std::string toString() const;
  // "hh:mm:ss DD/MM/YYYY" in UTC.
  std::string toClockDateString() const;
  // `value` in decimal.
  std::string toDecimalString() const;
  // Reads `value` as an unsigned decimal, after optional white space, as sscanf "%llu" does;
  // leaves `value` unchanged when `text` does not start with a number.
  void fromDecimalString(const char* text);

  // True when `text` reads as "%d/%d/%d %d:%d:%d.%d" (text after it is ignored) with all seven
  // fields, month 1-12, day 1-31, year 1970-2038, hour 0-23, minute 0-59, second 0-59 and
  // microsecond 0-999999, and in 2038 not after January 19, 03:14:07. The fields are stored
  // only on success.
  static bool validateTimeText(std::string_view text, int& month, int& day, int& year, int& hour, int& minute,
                               int& second, int& microsecond);
  // Reads a text that passes validateTimeText as UTC (parseLocal: as local time) into `out`.
  // True when that time isValid; false when it is not (`out` holds the time) or when the text
  // fails validateTimeText (`out` = 0).
  static bool parseUTC(std::string_view text, JTime& out);
  static bool parseLocal(std::string_view text, JTime& out);

  // The UTC text with suffix "UTC" (local: without a suffix) of a valid time: true with `out`
  // set, or false with `out` empty when `time` is not valid.
  static bool toUTCString(const JTime& time, std::string& out);
  static bool toLocalString(const JTime& time, std::string& out);

  static const JTime kZero;
  static const JTime kMax;  // all ones: the largest time

  uint64_t value;

 protected:
  static constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  static constexpr uint64_t kValidFirst = 11644473600000000;       // 1970-01-01 00:00:00 UTC
  static constexpr uint64_t kValidLast = 13791957247999999;        // 2038-01-19 03:14:07.999999
  static constexpr uint64_t kConvertibleFirst = 9496989952000000;  // 1901-12-13 20:45:52 UTC

  // Moves `value` by `magnitude` microseconds forwards or backwards, clamped to 0 and all ones.
  void moveClamped(uint64_t magnitude, bool backwards);
};

inline constexpr JTime JTime::kZero{};
inline constexpr JTime JTime::kMax{UINT64_MAX};
