// TzifFile.h - reads a compiled time-zone file (TZif, RFC 8536) into its transitions and types.
//
// Version 1 files give their 32-bit data; later versions their 64-bit data and the TZ string of
// the footer. The reader rejects, with a reason: a file without the "TZif" magic or shorter than
// its counts announce, no local time types, indicator counts other than 0 or the type count, a
// transition to a type that does not exist, an abbreviation index past the characters, times
// that do not ascend, and a later version without its footer.
//
// Thread safety: a pure function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TzifType {
  int32_t offset;  // seconds east of UT
  bool daylight;
  uint8_t abbreviationIndex;
  bool standardTime;   // its transition times are in standard time (the standard/wall indicator)
  bool universalTime;  // its transition times are in UT (the UT/local indicator)
};

struct TzifData {
  std::vector<int64_t> times;      // seconds since 1970, ascending
  std::vector<uint8_t> timeTypes;  // the type of each transition
  std::vector<TzifType> types;
  std::string abbreviations;  // NUL-ended abbreviations
  uint32_t leapCount = 0;
  std::string footer;  // the TZ string, empty for a version 1 file
};

// Reads the `size` bytes at `bytes` into `out`; false with the reason in `error` when the file is
// refused (`out` is then unspecified).
bool readTzif(const uint8_t* bytes, size_t size, TzifData& out, std::string& error);
