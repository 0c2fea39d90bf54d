// PresetPictureEncoding.h - one still picture of a video standard as a compressed key frame.
//
// The field is coded at kPresetQuality by the fixed-point wavelet codec, and the frame's type word
// is the standard's field tag (0x40000000 for 625 lines, 0x41000000 for 525 lines), as the
// neutral frames of a stream carry it.
//
// Thread safety: pure function.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kPresetQuality = 80;

struct VideoStandardSize {
  bool lines525;
  int32_t width;
  int32_t height;  // of the interlaced picture: a field has height / 2 lines
};

// Returns the frame's bytes (little-endian words). Throws JTextError* "frame too large for a
// stream chunk" when the frame would not fit one chunk; errors of the codec pass through.
// REQUIRES: `field` holds width x height / 2 YCbCr 4:2:2 samples, pitch width.
std::vector<uint8_t> encodePresetFrame(const VideoStandardSize& standard, std::vector<uint8_t> field);
