// KVMMPresetPictures.h - the stored frames of the preset sources: one picture per family and
// field rate, and one repeat frame per field rate.
//
// Sizes in bytes (50 Hz / 60 Hz): network 7536 / 7688, file 6684 / 6776, open-channel
// 7332 / 7364, idle 1968 / 1808, format-mismatch 6840 / 6772, closed-channel 7340 / 7452; repeat
// frames 524 / 888. The bytes live for the process.
//
// Thread safety: the frames are built on first use under the static initialisation guard and
// only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

struct PresetPicture {
  const uint8_t* data;
  uint32_t length;
};

// `family` in the order of PresetFamily (KVMMPresets.h). REQUIRES: family < 6.
PresetPicture presetPicture(size_t family, bool is60Hz);
PresetPicture presetRepeatFrame(bool is60Hz);
