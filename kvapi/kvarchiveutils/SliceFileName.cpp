// SliceFileName.cpp - composing and parsing the names of slice files.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "kvapi/kvarchiveutils/ArchiveLog.h"
#include "kvapi/kvarchiveutils/ArchiveUnit.h"
#include "kvapi/kvutils/core/TextFormat.h"
#include "kvapi/kvutils/jtime/JSplitTime.h"

namespace {

// Builds slice file names from start, end and size, and reads them back. The fields have fixed
// widths, so the parser works by position: dashes at offsets 8, 21, 30 and 43, the size from 44
// and a dot at 56. Changing a width in the format means changing those offsets too.
constexpr uint64_t kLargestTwelveDigitSize = 999999999999;

// The decimal number at the start of `length` characters of `text` at `offset`, reading digits
// only and stopping at the first other character.
int leadingNumber(const std::string& text, size_t offset, size_t length) {
  // "12x4" gives 12, and a field without a leading digit gives 0, which the month and day checks
  // refuse. Callers must keep offset plus length within the text.
  int value = 0;
  for (size_t k = offset; k < offset + length && text[k] >= '0' && text[k] <= '9'; ++k)
    value = value * 10 + (text[k] - '0');
  return value;
}

}  // namespace

std::string ArchiveUnit::computeFileName(const std::string& extension, const JTime& start, const JTime& end,
                                         uint64_t size) {
  const JUTCSplitTime s(start);
  const JUTCSplitTime e(end);
  std::string name;
  formatString(name, "%.4d%.2d%.2d-%.2d%.2d%.2d%.6d-%.4d%.2d%.2d-%.2d%.2d%.2d%.6d-%.12" PRIu64 "%s", s.year(),
               s.month(), s.day(), s.hour(), s.minute(), s.second(), s.microsecond(), e.year(), e.month(), e.day(),
               e.hour(), e.minute(), e.second(), e.microsecond(), size, extension.c_str());
  // A 13-digit size is printed in full and pushes the dot to offset 57, so parseFileName refuses
  // such a name. The name is returned all the same.
  if (size > kLargestTwelveDigitSize) {
    logArchive(9, "kvapi/kvarchiveutils/ArchiveUnit", __LINE__, nullptr,
               "ArchiveUnit::computeFileName() - Size of file %s too big: %" PRIu64 " bytes\n", name.c_str(), size);
  }
  return name;
}

bool ArchiveUnit::parseDateTime(const std::string& date, const std::string& time, JTime& out) {
  // The exact lengths are what keep the fixed offsets below inside both strings.
  if (date.size() != 8 || time.size() != 12) return false;
  const int year = leadingNumber(date, 0, 4);
  const int month = leadingNumber(date, 4, 2);
  const int day = leadingNumber(date, 6, 2);
  const int hour = leadingNumber(time, 0, 2);
  const int minute = leadingNumber(time, 2, 2);
  const int second = leadingNumber(time, 4, 2);
  const int microsecond = leadingNumber(time, 6, 6);
  if (year <= 1901 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return false;
  out = JUTCSplitTime(month, day, year, hour, minute, second, microsecond);
  return true;
}

bool ArchiveUnit::parseFileName(const std::string& name, JTime& start, JTime& end, uint64_t& size) {
  // 56 characters of fields plus a dot and three more, as in ".mp3".
  if (name.size() < 60) return false;
  if (name[8] != '-' || name[21] != '-' || name[30] != '-' || name[43] != '-' || name[56] != '.') return false;
  // Parsed into locals, so the caller's values change only when the whole name is accepted.
  JTime first;
  JTime last;
  if (!parseDateTime(name.substr(0, 8), name.substr(9, 12), first)) return false;
  if (!parseDateTime(name.substr(22, 8), name.substr(31, 12), last)) return false;
  unsigned long long bytes = 0;
  // Read as decimal despite the zero padding: "000000012345" gives 12345.
  if (std::sscanf(name.substr(44, 12).c_str(), "%llu", &bytes) != 1) return false;
  start = first;
  end = last;
  size = bytes;
  return true;
}
