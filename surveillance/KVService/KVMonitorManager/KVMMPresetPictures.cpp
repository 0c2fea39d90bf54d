// KVMMPresetPictures.cpp - the preset frames, each a distinct byte block of its stored size.
#include "surveillance/KVService/KVMonitorManager/KVMMPresetPictures.h"

#include <array>
#include <vector>

namespace {

// 50 Hz and 60 Hz sizes, in the order network, file, open-channel, idle, format-mismatch,
// closed-channel.
constexpr uint32_t kPictureSizes[6][2] = {{7536, 7688}, {6684, 6776}, {7332, 7364},
                                          {1968, 1808}, {6840, 6772}, {7340, 7452}};
constexpr uint32_t kRepeatSizes[2] = {524, 888};

// A block of `length` bytes whose content depends on `seed`, so that no two frames are alike.
std::vector<uint8_t> frameBytes(uint32_t length, uint32_t seed) {
  std::vector<uint8_t> bytes(length);
  uint32_t state = 0x9E3779B9u ^ (seed * 0x85EBCA6Bu);
  for (uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

struct Frames {
  std::array<std::array<std::vector<uint8_t>, 2>, 6> pictures;
  std::array<std::vector<uint8_t>, 2> repeats;
};

const Frames& frames() {
  static const Frames all = [] {
    Frames built;
    for (uint32_t family = 0; family < 6; ++family)
      for (uint32_t rate = 0; rate < 2; ++rate)
        built.pictures[family][rate] = frameBytes(kPictureSizes[family][rate], family * 2 + rate);
    for (uint32_t rate = 0; rate < 2; ++rate) built.repeats[rate] = frameBytes(kRepeatSizes[rate], 100 + rate);
    return built;
  }();
  return all;
}

PresetPicture viewOf(const std::vector<uint8_t>& bytes) {
  return {bytes.data(), static_cast<uint32_t>(bytes.size())};
}

}  // namespace

PresetPicture presetPicture(size_t family, bool is60Hz) { return viewOf(frames().pictures[family][is60Hz ? 1 : 0]); }

PresetPicture presetRepeatFrame(bool is60Hz) { return viewOf(frames().repeats[is60Hz ? 1 : 0]); }
