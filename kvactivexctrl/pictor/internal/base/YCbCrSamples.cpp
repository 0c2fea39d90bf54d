// YCbCrSamples.cpp - the six single-sample conversions.
#include "kvactivexctrl/pictor/internal/base/YCbCrSamples.h"

namespace {

// Converts one sample at a time with fixed weights scaled by 256, so each weighted sum is
// multiplied by 1/256 before the offset and the rounding 0.5 are added.
constexpr double kOneIn256 = 0.00390625;

// Limits the value before the cast, because converting a double outside 0..255 to BYTE is
// undefined.
BYTE clampTo(double value, double low, double high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return static_cast<BYTE>(value);
}

}  // namespace

BYTE rgbToY(BYTE r, BYTE g, BYTE b) {
  // No lower limit is needed: the weights are positive, so black gives the minimum, 16.5, stored
  // as 16.
  const double y = ((129.057 * g + 25.064 * b) + 65.738 * r) * kOneIn256 + 16.0 + 0.5;
  return static_cast<BYTE>(y > 235.0 ? 235.0 : y);
}

BYTE rgbToCb(BYTE r, BYTE g, BYTE b) {
  return clampTo((112.439 * b - (74.494 * g + 37.945 * r)) * kOneIn256 + 128.0 + 0.5, 16.0, 240.0);
}

BYTE rgbToCr(BYTE r, BYTE g, BYTE b) {
  return clampTo(((112.439 * r - 94.154 * g) - 18.285 * b) * kOneIn256 + 128.0 + 0.5, 16.0, 240.0);
}

BYTE yCrToR(BYTE y, BYTE /*cb*/, BYTE cr) {
  return clampTo(((cr - 128) * 408.583 + (y - 16) * 298.082) * kOneIn256 + 0.5, 0.0, 255.0);
}

BYTE yCbCrToG(BYTE y, BYTE cb, BYTE cr) {
  return clampTo((((y - 16) * 298.082 - (cb - 128) * 100.291) - (cr - 128) * 208.12) * kOneIn256 + 0.5, 0.0, 255.0);
}

BYTE yCbToB(BYTE y, BYTE cb, BYTE /*cr*/) {
  return clampTo(((y - 16) * 298.082 + (cb - 128) * 516.411) * kOneIn256 + 0.5, 0.0, 255.0);
}
