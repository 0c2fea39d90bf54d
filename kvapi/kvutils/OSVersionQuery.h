// OSVersionQuery.h - the system's version record behind getOSVersion.
//
// The platform layer answers no version query yet; until it offers GetVersionExA this seam
// answers the version the system targets, NT 5.1.
#pragma once

#include <cstdint>

inline constexpr uint32_t kPlatformWin32s = 0;
inline constexpr uint32_t kPlatformWindows = 1;
inline constexpr uint32_t kPlatformNT = 2;

struct OSVersionRecord {
  uint32_t platformId;
  uint32_t major;
  uint32_t minor;
};

// Fills `record`; returns false when the system cannot say.
bool queryOSVersion(OSVersionRecord* record);
