// KVMMPresetPictures.h - the stored frames of the preset sources: one picture per family and
// field rate, and one repeat frame per field rate.
//
// A picture is a compressed key frame of a 720-sample field of the rate's standard (288 lines at
// 50 Hz, 243 at 60 Hz): a dark ground with one line of text that names the family's case. A
// repeat frame (524 bytes at 50 Hz, 888 at 60 Hz) is a temporal frame whose coefficients are all
// zero, so that a temporal group of a picture and three repeat frames shows the picture four
// times. The bytes live for the process.
//
// Thread safety: constant data.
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
