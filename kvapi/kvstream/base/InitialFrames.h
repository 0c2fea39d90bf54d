// InitialFrames.h - two constant compressed video frames that show a neutral grey picture.
//
// A live video stream can start with one of them, so that its readers have a whole frame before
// the first datagram arrives. Each is a key frame of the wavelet format: the frame header (word 0
// all ones, word 1 the field tag), then 42 empty subband blocks, each followed by a separator; the
// separators in front of the last block fill the frame to its fixed size. Every coefficient is
// zero, which decodes to mid grey with neutral chroma.
//
// Thread safety: read-only data.
#pragma once

#include <array>
#include <cstdint>

inline constexpr uint32_t kInitialFrame525Words = 452;
inline constexpr uint32_t kInitialFrame625Words = 492;

// 525-line video, field tag 0x41000000.
extern const std::array<uint32_t, kInitialFrame525Words> initialFrame525;
// 625-line video, field tag 0x40000000.
extern const std::array<uint32_t, kInitialFrame625Words> initialFrame625;
