// TimeMask.h - the ruler's label texts: a time in the local time of the zone in use, written
// through a mask.
//
// Tokens, replaced in this order wherever they occur: "%y" year (4 digits), "%mo" month, "%d"
// day, "%h" hour, "%mi" minute, "%S" second (2 digits each), "%s" second, "." and milliseconds
// (3 digits). Every other character stays.
//
// Thread safety: any thread (the zone is read under its own lock).
#pragma once

#include <cstdint>
#include <string>

struct MaskFields {
  int year, month, day, hour, minute, second, millisecond;
};

// The mask written with the local fields of `time`.
std::string formatTimeMask(const std::string& mask, uint64_t time);
// The mask written with the given fields.
std::string formatMaskFields(const std::string& mask, const MaskFields& fields);
