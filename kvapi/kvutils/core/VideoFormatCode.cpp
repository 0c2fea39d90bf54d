// VideoFormatCode.cpp - the board index table.
#include "kvapi/kvutils/core/VideoFormatCode.h"

namespace {

constexpr int32_t kFirstIndex = 9;
constexpr int32_t kLastIndex = 25;
constexpr int32_t kMonochromeBit = 64;

// Codes of the board indexes 9 to 25; 0 marks an index without a format.
constexpr int32_t kCodeOfIndex[kLastIndex - kFirstIndex + 1] = {
    NTSC_M,   NTSC_N, NTSC_443, NTSC_JP, 0,     0, 0, 0,  // 9-16
    PAL_BGHI, PAL_N,  PAL_M,    PAL_443, PAL_D, 0, 0, 0,  // 17-24
    SECAM_L};                                             // 25

}  // namespace

int32_t mapVideoFormatCode(int32_t value) {
  const int32_t index = value & 0x3F;
  if (index < kFirstIndex || index > kLastIndex) return value;
  const int32_t code = kCodeOfIndex[index - kFirstIndex];
  if (code == 0) return value;
  if ((value & kMonochromeBit) != 0) return code > 8191 ? BW_60 : BW_50;
  return code;
}
