// GapFillers.h - the ready-made samples that fill a hole in a recording's time line.
//
// A wavelet video hole is filled with neutral frames: a key frame per video standard (the
// neutral grey frames of InitialFrames.h, 1968 bytes for 625 lines and 1808 for 525 lines) and,
// for temporally coded video, a temporal frame per standard (524 and 888 bytes) whose coefficients
// are all zero, so that it repeats the picture before it. Each starts with the word 0xFFFFFFFF and
// the type word of its standard (0x40000000 for 625 lines, 0x41000000 for 525 lines).
//
// Thread safety: read-only data, built on first use.
#pragma once

#include <cstdint>

struct GapFiller {
  const uint8_t* data;  // null: no filler
  uint32_t size;
};

inline constexpr uint32_t kKeyFiller625Size = 1968;
inline constexpr uint32_t kKeyFiller525Size = 1808;
inline constexpr uint32_t kTemporalFiller625Size = 524;
inline constexpr uint32_t kTemporalFiller525Size = 888;

// The neutral key frame of a 525-line (`lines525`) or 625-line standard.
GapFiller keyGapFiller(bool lines525);
// The neutral temporal frame of a 525-line or 625-line standard.
GapFiller temporalGapFiller(bool lines525);
// The silent MP3 frame of `bitrate` bits per second; data null for a rate without one.
GapFiller silentGapFiller(uint32_t bitrate);
