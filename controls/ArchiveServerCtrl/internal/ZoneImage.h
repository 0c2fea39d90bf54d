// ZoneImage.h - finds a zone record of the packed zone file and rebuilds it as a TZif image.
//
// The packed file is a bare sequence of records, each laid out as follows (numbers unsigned,
// little-endian):
//   head     4 bytes   bits 0-5 name length N, 6-14 transition count T, 15-22 type count Y,
//                      23-30 abbreviation character count C, 31 leap flag
//   name     N bytes   without terminator
//   deltas   T x 4     transition i at the 32-bit wrapping sum of deltas 0..i (signed seconds
//                      since 1970)
//   types    T bytes   local time type index of each transition
//   types    Y x 4     bits 0-19 signed offset from UT in seconds, 20-27 abbreviation index,
//                      29 daylight time, 30 standard-time indicator, 31 UT indicator
//   chars    C bytes   NUL-terminated abbreviations
// The image is the version 1 TZif layout (RFC 8536, big-endian), with the 22 leap seconds of
// 1972-1998 when the record's leap flag is set.
//
// The search rejects (finds nothing in) data shorter than one head, and stops at the first
// record that would run past the end of the data, so a damaged file is never read beyond it.
//
// Thread safety: a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Rebuilds the record named `name` (exact, case-sensitive) of `data` into `out`; false, with
// `out` unchanged, when no whole record has that name.
bool buildZoneImage(const uint8_t* data, size_t length, std::string_view name, std::vector<uint8_t>& out);
