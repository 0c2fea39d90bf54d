// SysLogDatagram.h - the text of one syslog datagram and the severity of each log level.
//
// A datagram reads "<PRI>Mmm dd hh:mm:ss host line": PRI = facility * 8 + severity, the English
// month abbreviation, the day of the month padded with a blank to two characters, the time of
// day, the host name and the expanded line, cut to 1024 characters.
//
// Thread safety: reentrant.
#pragma once

class JSplitTime;

// Room for the longest datagram and its terminator.
inline constexpr int kSysLogDatagramSize = 1025;

// 7 (debug) for levels 1, 3, 4; 6 (informational) for 8; 4 (warning) for 9; 3 (error) for 11;
// 2 (critical) for 12; 5 (notice) for every other level.
int sysLogSeverity(int level);

// Writes the datagram of `line` at `level`, stamped with the fields of `time`, into `datagram`
// and returns its length (at most 1024).
int formatSysLogDatagram(char (&datagram)[kSysLogDatagramSize], int facility, int level, const JSplitTime& time,
                         const char* hostName, const char* line);
