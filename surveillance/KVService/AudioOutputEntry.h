// AudioOutputEntry.h - one output of an audio output equipment that reports it plays the local
// audio, and the set of them ordered by equipment name, then output name (byte-wise).
//
// Two entries are the same output when their equipment and output names are equal; address,
// channel and port do not take part.
//
// Thread safety: a plain value; the manager guards its set.
#pragma once

#include <cstdint>
#include <set>
#include <string>

struct AudioOutputEntry {
  std::string equipmentName;
  std::string equipmentAddress;
  std::string audioOutputName;
  int32_t audioOutputChannel = 0;
  int32_t audioOutputTcpPort = 0;

  bool operator<(const AudioOutputEntry& other) const {
    if (equipmentName != other.equipmentName) return equipmentName < other.equipmentName;
    return audioOutputName < other.audioOutputName;
  }
};

using AudioOutputSet = std::set<AudioOutputEntry>;
