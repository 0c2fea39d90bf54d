// StellaneFormatCodes.cpp - the table from video format codes to device codes.
#include "kvapi/kvstream/boards/StellaneFormatCodes.h"

#include "kvapi/kvutils/core/VideoFormatCode.h"

namespace {

// Translates a video format code into the board's device code by searching a short table of pairs
// from the front. Stellane::setVideoFormat passes both of its codes through here before storing
// them.
struct CodePair {
  int32_t formatCode;
  int32_t deviceCode;
};
constexpr CodePair kDeviceCodes[] = {{NTSC_N, 10},  {PAL_BGHI, 17}, {PAL_N, 18},    {BW_50, 81},
                                     {SECAM_L, 25}, {NTSC_M, 9},    {NTSC_443, 11}, {NTSC_JP, 12},
                                     {BW_60, 73},   {PAL_M, 19},    {PAL_443, 20},  {PAL_D, 21}};

}  // namespace

int32_t stellaneDeviceCode(int32_t formatCode) {
  for (const CodePair& pair : kDeviceCodes)
    if (pair.formatCode == formatCode) return pair.deviceCode;
  // No match is not an error, so callers get no sign that a code was unknown.
  return formatCode;
}
