// TimeZone.h - the named zone that gives the process its local time, read from the packed zone
// file "zoneinfo.pak" (ZoneImage.h).
//
// Setting a zone records its name, finds its record, and hands the rebuilt image to the
// process's local-time rules (LocalZone.h), which every local split time then follows. A name
// that the file lacks is logged ("Local time zone information not found for '%s'. Will use UTC
// as local time.", level 11) and "Etc/UTC" is set in its place; when that is missing too, the
// rules in force stay. A zone applied is logged "Local time set to '%s'." (level 8). Both lines
// carry `traceId`. The name becomes current before the file is read. Setting the name already
// current does nothing once a file was read for it; after a read that failed, the same name reads
// the file given again.
//
// Thread safety: setting a zone and reading its name hold one process-wide lock; conversions do
// not (LocalZone.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kvapi/kvutils/jtime/JTime.h"

class JTraceableObject;

// A copy of the current zone name; empty until a zone is set.
std::string getTimeZone();

// Sets the zone `name` from the zone file at `path`. Raises the JError of opening the file
// ("CreateFile") or of mapping it; the new name is then already current.
void setTimeZoneFromFile(const std::string& name, const std::string& path, const JTraceableObject* traceId);
// setTimeZoneFromFile with the path "zoneinfo.pak" of the current directory.
void setTimeZone(const std::string& name, const JTraceableObject* traceId);
// The same with the zone file's `length` bytes at `data`.
void setTimeZoneFromMemory(const std::string& name, const uint8_t* data, size_t length,
                           const JTraceableObject* traceId);

// "MM/DD/YYYY hh:mm:ss.uuuuuu" of `time` in local time (no suffix) and true; the empty text and
// false when `time` is not valid (JTime::isValid).
bool toLocalText(const JTime& time, std::string& out);
