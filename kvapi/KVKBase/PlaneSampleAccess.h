// PlaneSampleAccess.h - reading and writing the 16-bit samples of plane rows.
//
// Rows of 2-byte pixels need not be 2-byte aligned (a borrowed buffer), so samples go through
// memcpy.
#pragma once

#include <cstdint>
#include <cstring>

inline int16_t readSample16(const uint8_t* row, int64_t x) {
  int16_t v;
  std::memcpy(&v, row + 2 * x, 2);
  return v;
}

inline void writeSample16(uint8_t* row, int64_t x, int32_t v) {
  const auto w = static_cast<uint16_t>(v);
  std::memcpy(row + 2 * x, &w, 2);
}

inline uint8_t clampToByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }
