// OsdColour.cpp - RGB to studio-range Y, Cb, Cr for the version-1 on-screen texts.
#include "kvactivexctrl/kvmonitorcontroller/OsdColour.h"

#include <algorithm>

OsdColour osdColourFromRgb(int r, int g, int b) {
  const double y = 16.0 + (65.738 * r + 129.057 * g + 25.064 * b) / 256.0 + 0.5;
  const double cb = 128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0 + 0.5;
  const double cr = 128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0 + 0.5;
  return {static_cast<int>(std::min(y, 235.0)), static_cast<int>(std::clamp(cb, 16.0, 240.0)),
          static_cast<int>(std::clamp(cr, 16.0, 240.0))};
}
