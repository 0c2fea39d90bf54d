// OSVersionQuery.h - the system's version record behind getOSVersion.
//
// The record comes from the platform's version query (GetVersionExA).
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
