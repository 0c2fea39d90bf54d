// ZonePacking.h - one zone as a record of the packed zone file that the time-line control reads
// (controls/ArchiveServerCtrl/internal/ZoneImage.h describes the record).
//
// The record keeps the transitions of the 32-bit time range, 1901-12-13 to 2038-01-19. When
// earlier transitions are left out, one at the range's start carries the type then in force.
// The record has no TZ string, so a zone is refused when its transitions stop before 2037 while
// its footer still has daylight-saving rules (a "slim" file). Also refused: leap second records,
// a name over 63 characters, over 511 transitions, 255 types or 255 abbreviation characters, and
// an offset outside the record's 20-bit range.
//
// Thread safety: a pure function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kvzonepack/TzifFile.h"

// Appends the record of `zone` named `name` to `out`; false with the reason in `error`, and `out`
// unchanged, when the zone does not fit the record.
bool appendZoneRecord(const std::string& name, const TzifData& zone, std::vector<uint8_t>& out, std::string& error);
