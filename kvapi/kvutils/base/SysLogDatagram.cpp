// SysLogDatagram.cpp - syslog datagram text and severities.
#include "kvapi/kvutils/base/SysLogDatagram.h"

#include <algorithm>
#include <cstdio>

#include "kvapi/kvutils/jtime/JSplitTime.h"

namespace {

// The table is indexed by month() - 1, so the month must be in 1..12.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

int sysLogSeverity(int level) {
  switch (level) {
    case 1:
    case 3:
    case 4: return 7;
    case 8: return 6;
    case 9: return 4;
    case 11: return 3;
    case 12: return 2;
    default: return 5;
  }
}

int formatSysLogDatagram(char (&datagram)[kSysLogDatagramSize], int facility, int level, const JSplitTime& time,
                         const char* hostName, const char* line) {
  // The priority is one number: facility 16 at level 11 has severity 3 and gives 16 * 8 + 3,
  // written as "<131>".
  const int length =
      std::snprintf(datagram, sizeof datagram, "<%d>%s %2d %02d:%02d:%02d %s %s", facility * 8 + sysLogSeverity(level),
                    kMonths[time.month() - 1], time.day(), time.hour(), time.minute(), time.second(), hostName, line);
  // snprintf returns the length the full text would have had, not the length written. A text of
  // 1500 characters is cut and reported as 1024, and a negative result from a formatting failure
  // becomes 0.
  return std::clamp(length, 0, kSysLogDatagramSize - 1);
}
