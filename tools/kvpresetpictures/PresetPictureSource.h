// PresetPictureSource.h - the C++ source that gives a library the preset frames as constant data.
//
// The source defines one byte array per frame and the table
//   const PresetPicture kPresetPictureFrames[families][2]
// (50 Hz first), declared by surveillance/KVService/KVMonitorManager/KVMMPresetPictures_internal.h.
//
// Thread safety: pure function.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PresetFamilyFrames {
  const char* name;                            // an identifier part, e.g. "Network"
  std::array<std::vector<uint8_t>, 2> frames;  // 50 Hz, 60 Hz
};

std::string presetPictureSource(const std::vector<PresetFamilyFrames>& families);
