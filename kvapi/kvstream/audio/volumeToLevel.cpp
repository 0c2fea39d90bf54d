// volumeToLevel.cpp - the logarithmic volume scale.
#include "kvapi/kvstream/audio/volumeToLevel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLogSpan = 9.0;  // natural-log units from level 0 to level 1

}  // namespace

double volumeToLevel(double gain) {
  gain = std::clamp(gain, 0.0, 1.0);
  if (gain < 1e-9) return 0.0;
  return std::clamp((std::log(gain) + kLogSpan) / kLogSpan, 0.0, 1.0);
}

double levelToVolume(double level) {
  level = std::clamp(level, 0.0, 1.0);
  return std::clamp(std::exp(kLogSpan * (level - 1.0)), 0.0, 1.0);
}
