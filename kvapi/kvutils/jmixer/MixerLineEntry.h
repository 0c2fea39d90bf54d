// MixerLineEntry.h - one line of the sound-card mixer as JMixer knows it.
//
// Thread safety: a plain value.
#pragma once

#include <cstdint>
#include <string>

struct MixerLineEntry {
  int32_t value = -1;  // the JMixer line value; -1 for a line of no known kind
  std::string name;
  uint32_t id = 0xFFFFFFFFu;  // the mixer's line identifier
  uint32_t channels = 0;
};
