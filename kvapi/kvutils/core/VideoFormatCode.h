// VideoFormatCode.h - the video-format codes of camera descriptions and the board index mapping.
//
// A code's high byte tells the line family (0x21 and 0x22: 525 lines, 0x11 to 0x13: 625 lines).
#pragma once

#include <cstdint>

enum VideoFormatCode : int32_t {
  NTSC_M = 0x2100,
  NTSC_N = 0x1101,
  NTSC_443 = 0x2102,
  NTSC_JP = 0x2103,
  BW_60 = 0x2105,
  PAL_BGHI = 0x1206,
  PAL_N = 0x1207,
  PAL_M = 0x2208,
  PAL_443 = 0x2209,
  PAL_D = 0x220A,
  BW_50 = 0x120B,
  SECAM_L = 0x130C,
};

struct VideoFormatName {
  const char* name;
  int32_t code;
};

// Every code with its name, in the order names are looked up.
inline constexpr VideoFormatName kVideoFormatNames[] = {
    {"NTSC_M", NTSC_M},   {"NTSC_N", NTSC_N},     {"NTSC_443", NTSC_443}, {"NTSC_JP", NTSC_JP},
    {"BW_60", BW_60},     {"PAL_BGHI", PAL_BGHI}, {"PAL_N", PAL_N},       {"PAL_M", PAL_M},
    {"PAL_443", PAL_443}, {"PAL_D", PAL_D},       {"BW_50", BW_50},       {"SECAM_L", SECAM_L}};

// A board's video-format index (low six bits; bit 6 asks for the monochrome format of its family)
// as a code. Values whose index is not a board format, codes included, come back unchanged.
int32_t mapVideoFormatCode(int32_t value);
