// LocalZone.h - the local-time rules of the process, which every local conversion reads.
//
// Until set is called the rules are the POSIX rule of TZ (PosixTzRule::current). set makes a
// zone the rules of the process: its TZif image when the image reads (TzifZone.h); otherwise
// the zone name read as a POSIX TZ rule; otherwise, and for an empty name, UTC under the name
// "GMT".
//
// Thread safety: any thread may set and convert. A conversion uses the rules in force when it
// starts; a set meanwhile takes effect for the next conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LocalZone {
 public:
  struct Local {
    int64_t seconds;  // local wall-clock seconds since 1970
    bool daylight;
    int32_t leapSecond;  // 1 during an inserted leap second of a TZif zone
    std::string abbreviation;
  };

  static void set(std::string_view name, const uint8_t* image, size_t length);
  // Back to the POSIX rule of TZ, for tests.
  static void resetForTests();

  static Local toLocal(int64_t utcSeconds);
  // As PosixTzRule::toUtc and TzifZone::toUtc: a repeated time is its earlier instant, a skipped
  // one is read with the offset in force before the change.
  static int64_t toUtc(int64_t localSeconds);
};
