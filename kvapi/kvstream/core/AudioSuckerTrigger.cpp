// AudioSuckerTrigger.cpp - the clamped audio settings.
#include "kvapi/kvstream/core/AudioSuckerTrigger.h"

#include <algorithm>

namespace {

// The capability test comes first, so a refused call leaves the field as it was. An accepted value
// is never refused for its range: a volume of 130 is kept as 100 and still returns 0. std::clamp
// requires low <= high.
int32_t store(uint32_t capabilities, uint32_t bit, int32_t* field, int32_t value, int32_t low, int32_t high) {
  if ((capabilities & bit) == 0) return -1;
  *field = std::clamp(value, low, high);
  return 0;
}

}  // namespace

int32_t AudioSuckerTrigger::setVolume(int32_t value) { return store(capabilities, kCanVolume, &volume, value, 0, 100); }

int32_t AudioSuckerTrigger::setBalance(int32_t value) {
  return store(capabilities, kCanBalance, &balance, value, -180, 180);
}

int32_t AudioSuckerTrigger::setBass(int32_t value) { return store(capabilities, kCanBass, &bass, value, -100, 100); }

int32_t AudioSuckerTrigger::setTreble(int32_t value) {
  return store(capabilities, kCanTreble, &treble, value, -100, 100);
}
