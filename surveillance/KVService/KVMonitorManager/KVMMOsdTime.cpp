// KVMMOsdTime.cpp - formatting the date and time placeholders of on-screen texts.
#include "surveillance/KVService/KVMonitorManager/KVMMOsdTime.h"

#include <cstdint>
#include <cstdio>

#include "kvapi/kvutils/jtime/CivilCalendar.h"

namespace {

// Turns texts with '%' pairs into display strings. One scanner, walk, does all the replacing:
// expandOsdText runs it over the text, and its date and time pairs run it again over the date or
// time format through formatDate and formatTime. Replaced text goes straight to the output and is
// not scanned again. holdsPair steps through pairs the same way as walk, so the two uses... tests
// agree with what the expansion replaces.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// The first microsecond of 1 January of `year`, UTC, counted from 1601.
constexpr uint64_t yearStart(int64_t year) {
  // The offset moves the day count from 1970 to 1601: for 1601 the sum is 0, for 1901 it is
  // 9467020800 seconds. An earlier year than 1601 would go negative and wrap in the unsigned
  // result.
  return static_cast<uint64_t>(daysFromCivil(year, 1, 1) * 86400 + kSecondsFrom1601To1970) * 1000000;
}

void appendTwoDigits(std::string& out, int value, bool noTime) {
  if (noTime) {
    out += "--";
    return;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", value);
  out += digits;
}

// Walks `format`, handing each '%' pair's character to `replace`, which appends and returns true
// when it knows the pair; unknown pairs and a trailing '%' are copied.
template <typename Replace>
std::string walk(const char* format, Replace replace) {
  std::string out;
  if (format == nullptr) return out;
  for (const char* p = format; *p != '\0'; ++p) {
    // A '%' just before the terminator is copied here, so the step below never moves p onto the
    // terminator and the loop cannot run past the end.
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    // Consumes the pair as a whole: "%%D" gives "%D" as plain text, not a date.
    ++p;
    if (*p == '%') {
      out += '%';
    } else if (!replace(*p, out)) {
      out += '%';
      out += *p;
    }
  }
  return out;
}

// The character after each '%' pair of `text`, until `wanted` accepts one.
template <typename Wanted>
bool holdsPair(const char* text, Wanted wanted) {
  if (text == nullptr) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%' || p[1] == '\0') continue;
    // Skips the pair's character too, so the D in "%%D" is not taken for a placeholder.
    ++p;
    if (wanted(*p)) return true;
  }
  return false;
}

}  // namespace

KVMMOsd::KVMMOsdTime::KVMMOsdTime(const JTime& time) : JLocalSplitTime(time) {}

std::string KVMMOsd::KVMMOsdTime::formatDate(const char* format) const {
  // Decided once for the whole format, so either every field prints dashes or none does.
  const bool noTime = isZero();
  return walk(format, [&](char c, std::string& out) {
    switch (c) {
      case 'D':
      case 'd': appendTwoDigits(out, day(), noTime); return true;
      case 'M':
      case 'm': appendTwoDigits(out, month(), noTime); return true;
      case 'Y':
      case 'y':
        if (noTime) {
          out += "----";
        } else {
          char digits[16];
          std::snprintf(digits, sizeof digits, "%04d", year());
          out += digits;
        }
        return true;
      default: return false;
    }
  });
}

std::string KVMMOsd::KVMMOsdTime::formatTime(const char* format, bool withoutTenths) const {
  const bool noTime = isZero();
  return walk(format, [&](char c, std::string& out) {
    switch (c) {
      case 'H':
      case 'h': appendTwoDigits(out, hour(), noTime); return true;
      case 'M':
      case 'm': appendTwoDigits(out, minute(), noTime); return true;
      case 'S':
      case 's':
        appendTwoDigits(out, second(), noTime);
        if (!noTime && !withoutTenths) {
          out += '.';
          // value counts microseconds, so dividing by 100000 gives tenths, cut and not rounded:
          // 1290000 gives 12, and % 10 leaves 2.
          out += static_cast<char>('0' + value / 100000 % 10);
        }
        return true;
      default: return false;
    }
  });
}

bool usesCurrentTime(const char* text) {
  return holdsPair(text, [](char c) { return c == 'D' || c == 'd' || c == 'T' || c == 't'; });
}

bool usesVideoTime(const char* text) {
  return holdsPair(text, [](char c) { return c == 'C' || c == 'c' || c == 'V' || c == 'v'; });
}

std::string expandOsdText(const char* text, const char* sourceName, const JTime& videoTime, const char* dateFormat,
                          const char* timeFormat) {
  static constexpr uint64_t kFirstVideoTime = yearStart(1901);
  static constexpr uint64_t kEndOfVideoTime = yearStart(3000);
  // The clock is read once, so %D and %T in one text show the same moment even across midnight.
  const KVMMOsd::KVMMOsdTime current(JTime::now());
  // The upper bound is exclusive: the first microsecond of 3000 already counts as no time. The
  // bounds are in UTC, while the printed fields are local.
  const bool videoInRange = videoTime.value >= kFirstVideoTime && videoTime.value < kEndOfVideoTime;
  const KVMMOsd::KVMMOsdTime video(videoInRange ? videoTime : JTime());
  return walk(text, [&](char c, std::string& out) {
    switch (c) {
      case 'S':
      case 's': out += sourceName != nullptr ? sourceName : ""; return true;
      case 'D':
      case 'd': out += current.formatDate(dateFormat); return true;
      case 'T':
      case 't': out += current.formatTime(timeFormat, true); return true;
      case 'V':
      case 'v': out += video.formatDate(dateFormat); return true;
      case 'C':
      case 'c': out += video.formatTime(timeFormat, true); return true;
      default: return false;
    }
  });
}
