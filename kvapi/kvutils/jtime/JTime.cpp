/*
 * Supplies the clocks, clamped arithmetic and text conversions of the microsecond count. Calendar
 * work is left to temporary split times, from which only the resulting count or text is kept.
 * Parsing checks the text, builds a split time in the wanted zone and then tests the resulting
 * count; printing tests the count first and then formats it. Signed moves are reduced to a
 * magnitude and a direction, so the clamping sits in moveClamped alone.
 */
#include "kvapi/kvutils/jtime/JTime.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "kvapi/kvutils/core/FixedPoint.h"
#include "kvapi/kvutils/core/ScanIntegers.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "platform/kernel/systime.h"

namespace {

// (1,000,000 * 2^32) / f: microseconds per count as a 32.32 fixed-point number.
uint64_t preciseFactor() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // The shifted million still fits in 64 bits. A 10 MHz counter gives 429496729, a tenth of 2^32
  // rounded down.
  return (uint64_t{1000000} << 32) / static_cast<uint64_t>(frequency.QuadPart);
}

// The magnitude of a signed count, also for INT64_MIN.
uint64_t magnitudeOf(int64_t n) { return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n); }

// Builds the time of validated fields in the split-time kind `Split`; see parseUTC.
template <class Split>
bool parseAs(std::string_view text, JTime& out) {
  int month, day, year, hour, minute, second, microsecond;
  if (!JTime::validateTimeText(text, month, day, year, hour, minute, second, microsecond)) {
    out = JTime::kZero;
    return false;
  }
  // Assigns only the JTime part of the split time. A day the month lacks passes the text check and
  // moves on here: 02/31 becomes March 3 in a common year.
  out = Split(month, day, year, hour, minute, second, microsecond);
  // Still needed after the text check: local midnight of 01/01/1970 in a zone east of Greenwich
  // lies before 1970 in UTC.
  return out.isValid();
}

template <class Split>
bool toStringAs(const JTime& time, const char* suffix, std::string& out) {
  out.clear();
  // Must come before the split, which would clamp an outside time and print the nearer end of the
  // range. The text of a valid time takes 26 characters and a NUL, so 32 bytes hold it.
  if (!time.isValid()) return false;
  char text[32];
  Split(time).format(text, sizeof text);
  out.append(text).append(suffix);
  return true;
}

}  // namespace

JTime::JTime(std::string_view utcText) : value(JUTCSplitTime(utcText).value) {}

JTime& JTime::operator=(std::string_view utcText) {
  value = JUTCSplitTime(utcText).value;
  return *this;
}

JTime JTime::now() {
  FILETIME fileTime;
  GetSystemTimeAsFileTime(&fileTime);
  // File time counts 100 ns units from the same 1601 epoch, so dividing by 10 is the whole
  // conversion.
  return JTime(((uint64_t{fileTime.dwHighDateTime} << 32) | fileTime.dwLowDateTime) / 10);
}

JTime JTime::preciseNow() {
  // Computed once, on the first call; the counter frequency is fixed while the system runs.
  static const uint64_t factor = preciseFactor();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return JTime(multiplyShift32(static_cast<uint64_t>(count.QuadPart), factor));
}

// Part milliseconds are dropped, so 999 microseconds become Sleep(0), which only yields.
void JTime::sleep(const JTime& duration) {
  // INFINITE would never return.
  Sleep(static_cast<DWORD>(std::min<uint64_t>(duration.toMilliseconds(), INFINITE - 1)));
}

// Each limit is tested before the arithmetic, so the unsigned value cannot wrap: 5 moved back by 8
// gives 0.
void JTime::moveClamped(uint64_t magnitude, bool backwards) {
  if (backwards)
    value = value < magnitude ? 0 : value - magnitude;
  else
    value = magnitude > UINT64_MAX - value ? UINT64_MAX : value + magnitude;
}

void JTime::addClamped(int64_t microseconds) { moveClamped(magnitudeOf(microseconds), microseconds < 0); }

// The direction is reversed, so subtracting -3 moves forward by 3.
void JTime::subtractClamped(int64_t microseconds) { moveClamped(magnitudeOf(microseconds), microseconds > 0); }

void JTime::split(uint64_t* hours, uint64_t* minutes, uint64_t* seconds, uint64_t* microseconds) const {
  const struct {
    uint64_t* part;
    uint64_t unit;
  } parts[] = {{hours, 3600000000}, {minutes, 60000000}, {seconds, 1000000}, {microseconds, 1}};
  uint64_t rest = value;
  for (const auto& p : parts) {
    // A skipped part leaves `rest` undivided for the next one: 3725000000 without hours gives 62
    // minutes and 5 seconds.
    if (!p.part) continue;
    *p.part = rest / p.unit;
    rest %= p.unit;
  }
}

void JTime::format(char* buffer, int size) const {
  JUTCSplitTime(*this).format(buffer, size);
  // With no room nothing was written above, so strlen must not read the buffer.
  if (size <= 0) return;
  const size_t length = std::strlen(buffer);
  // The suffix is written whole or not at all. Its size of 4 includes the NUL, so a 26-character
  // text needs a buffer of at least 30.
  if (length + sizeof "UTC" <= static_cast<size_t>(size)) std::memcpy(buffer + length, "UTC", sizeof "UTC");
}

std::string JTime::toString() const {
  char text[256];
  format(text, sizeof text);
  return text;
}

// The clock comes first with two-digit hours, so the split-time text constructor recognises this
// form by its third character. The microseconds are lost.
std::string JTime::toClockDateString() const {
  const JUTCSplitTime split(*this);
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d/%02d/%04d", split.hour(), split.minute(), split.second(),
                split.day(), split.month(), split.year());
  return text;
}

std::string JTime::toDecimalString() const {
  // The largest value has 20 digits, which fit with the NUL.
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIu64, value);
  return text;
}

void JTime::fromDecimalString(const char* text) { std::sscanf(text, "%" SCNu64, &value); }

bool JTime::validateTimeText(std::string_view text, int& month, int& day, int& year, int& hour, int& minute,
                             int& second, int& microsecond) {
  // Scans into locals so that a failed check leaves the caller's variables untouched.
  int mo, d, y, h, mi, s, us;
  if (scanIntegers(text, "%d/%d/%d %d:%d:%d.%d", {&mo, &d, &y, &h, &mi, &s, &us}) != 7) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1970 || y > 2038 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59 || us < 0 || us > 999999)
    return false;
  // The last convertible second is 2038-01-19 03:14:07.
  if (y == 2038 && (mo > 1 || d > 19 || (d == 19 && (h > 3 || (h == 3 && (mi > 14 || (mi == 14 && s > 7)))))))
    return false;
  month = mo, day = d, year = y, hour = h, minute = mi, second = s, microsecond = us;
  return true;
}

bool JTime::parseUTC(std::string_view text, JTime& out) { return parseAs<JUTCSplitTime>(text, out); }

bool JTime::parseLocal(std::string_view text, JTime& out) { return parseAs<JLocalSplitTime>(text, out); }

bool JTime::toUTCString(const JTime& time, std::string& out) { return toStringAs<JUTCSplitTime>(time, "UTC", out); }

bool JTime::toLocalString(const JTime& time, std::string& out) { return toStringAs<JLocalSplitTime>(time, "", out); }
