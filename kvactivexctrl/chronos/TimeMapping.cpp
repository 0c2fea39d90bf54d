// TimeMapping.cpp - the coordinate mappings.
#include "kvactivexctrl/chronos/TimeMapping.h"

namespace {

using Wide = __int128;

}  // namespace

int32_t TimeAxis::rowsX(uint64_t time) const {
  const Wide width = right - left;
  if (width == 0) return 0;
  const Wide span = static_cast<Wide>(to) - static_cast<Wide>(from);
  if (span == 0) return left;
  const Wide offset = static_cast<Wide>(time) - static_cast<Wide>(from);
  // Half the span is added before dividing, which rounds. With times 0 to 1000 on pixels 10 to
  // 110, time 126 gives (12600 + 500) / 1000 = 13, so x is 23.
  return static_cast<int32_t>(left + (offset * width + span / 2) / span);
}

uint64_t TimeAxis::rowsTime(int32_t x) const {
  const Wide width = right - left;
  if (width == 0) return 0;
  const Wide span = static_cast<Wide>(to) - static_cast<Wide>(from);
  return static_cast<uint64_t>(static_cast<Wide>(from) + (Wide{x - left} * span + width / 2) / width);
}

uint64_t TimeAxis::centreTime(int32_t x) const {
  const Wide width = right - left;
  if (width == 0) return 0;
  const Wide span = static_cast<Wide>(to) - static_cast<Wide>(from);
  // Half the span over the width is half a pixel of time. On an axis of 0 to 1000 over 100 pixels,
  // the pixel at offset 13 covers 130 to 140 and yields 135, where rowsTime yields 130.
  return static_cast<uint64_t>(static_cast<Wide>(from) + (Wide{x - left} * span + span / 2) / width);
}

int32_t TimeAxis::truncatedX(uint64_t time) const {
  const Wide width = right - left;
  if (width == 0) return 0;
  const Wide span = static_cast<Wide>(to) - static_cast<Wide>(from);
  if (span == 0) return left;
  // No half is added here, so a time inside the range maps to the pixel that contains it: offset
  // 12.6 becomes 12.
  return static_cast<int32_t>(left + (static_cast<Wide>(time) - static_cast<Wide>(from)) * width / span);
}
