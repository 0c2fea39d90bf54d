// CVSourceStandards.h - the video standard codes of the video parts: names, line counts and
// the geometry and nominal rate of each colour family.
//
// The NTSC family is shown as 720 x 486 at 59.94 (5994), the PAL and SECAM families as
// 720 x 576 at 50 (5000). Bit 0x1000 of a code marks a 625-line standard, 0x2000 a 525-line one.
//
// Thread safety: a constant table and pure functions.
#pragma once

#include <cstdint>

struct VideoStandard {
  const char* name;  // as in board addresses, e.g. "pal_bghi"
  int32_t code;
  int32_t width;
  int32_t height;
  int32_t nominalRate;  // hundredths per second
};

// The table entry of `code`, null for a code outside the table.
const VideoStandard* findVideoStandard(int32_t code);
// The table entry named `name` (compared without regard to case), null when none.
const VideoStandard* findVideoStandardByName(const char* name);
// 625, 525 or 0 by the code's line bits.
int videoStandardLines(int32_t code);
