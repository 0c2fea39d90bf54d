// KVMMOsdTime.h - the date and time placeholders of on-screen texts: a local calendar time with
// its two formatters, and the expansion of a text for display.
//
// Formats are walked character by character; a '%' followed by a character is a pair that is
// replaced, every other character (a '%' ending the format included) is copied, and a pair the
// formatter does not know stays as it is. A time of 0 is "no time" and prints as dashes.
//   formatDate: %D %d day, %M %m month 1-12 (two digits each), %Y %y year in full, %% a '%'.
//   formatTime: %H %h hour 0-23, %M %m minutes, %S %s seconds (two digits each; with tenths
//               ".t" unless withoutTenths), %% a '%'.
//   Dashes for no time: "--" per two-digit field, "----" for the year.
// Calendar fields follow JLocalSplitTime (a time outside its convertible range reads as the
// nearer end of that range).
//
// Thread safety: a KVMMOsdTime is a value owned by one thread; the free functions may be called
// from any thread.
#pragma once

#include <string>

#include "kvapi/kvutils/jtime/JSplitTime.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"

class KVMMOsd::KVMMOsdTime : public JLocalSplitTime {
 public:
  explicit KVMMOsdTime(const JTime& time);

  std::string formatDate(const char* format) const;
  std::string formatTime(const char* format, bool withoutTenths) const;
  bool isZero() const { return value == 0; }
};

// True when `text` holds %D, %d, %T or %t (the current date or time).
bool usesCurrentTime(const char* text);
// True when `text` holds %C, %c, %V or %v (the picture's date or time).
bool usesVideoTime(const char* text);

// The text shown on a monitor: %S %s the source name, %D %d and %T %t the current date and time,
// %V %v and %C %c the date and time of `videoTime` (times without tenths), %% a '%'. A video time
// in the year 1900 or earlier, or 3000 or later, counts as no time. Null texts count as empty.
std::string expandOsdText(const char* text, const char* sourceName, const JTime& videoTime, const char* dateFormat,
                          const char* timeFormat);
