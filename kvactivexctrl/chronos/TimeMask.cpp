// TimeMask.cpp - mask replacement.
#include "kvactivexctrl/chronos/TimeMask.h"

#include <cstdio>

#include "kvapi/kvutils/jtime/JSplitTime.h"

namespace {

// Pads with leading zeros up to `count`, so 7 with 3 gives "007". A longer value is not cut.
std::string digits(int value, int count) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", count, value);
  return text;
}

void replaceAll(std::string& text, const std::string& token, const std::string& value) {
  // The search resumes behind the inserted value, so inserted text is never scanned again for the
  // same token and the loop ends.
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
}

}  // namespace

std::string formatMaskFields(const std::string& mask, const MaskFields& f) {
  std::string text = mask;
  replaceAll(text, "%y", digits(f.year, 4));
  replaceAll(text, "%mo", digits(f.month, 2));
  replaceAll(text, "%d", digits(f.day, 2));
  replaceAll(text, "%h", digits(f.hour, 2));
  replaceAll(text, "%mi", digits(f.minute, 2));
  replaceAll(text, "%S", digits(f.second, 2));
  // Second 7 and millisecond 45 give "07.045". The search is case-sensitive, so the "%S" pass
  // above leaves "%s" for this one.
  replaceAll(text, "%s", digits(f.second, 2) + "." + digits(f.millisecond, 3));
  return text;
}

std::string formatTimeMask(const std::string& mask, uint64_t time) {
  const JLocalSplitTime local{JTime(time)};
  // The division drops the rest, so 999999 microseconds become 999 and can't spill into a fourth
  // digit.
  return formatMaskFields(mask, {local.year(), local.month(), local.day(), local.hour(), local.minute(), local.second(),
                                 local.microsecond() / 1000});
}
