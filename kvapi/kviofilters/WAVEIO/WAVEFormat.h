// WAVEFormat.h - the RIFF "WAVE" records that the WAVE reader and writer share, and the 25 ms
// audio frame by which both count the data.
//
// A WAVE file is "RIFF" u32 (file size - 8) "WAVE", then chunks {FourCC id, u32 size, size
// bytes}: "fmt " with the wave format and "data" with the samples. Every number is little-endian.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

inline constexpr uint32_t kWaveRiffId = fourCC("RIFF");
inline constexpr uint32_t kWaveFormType = fourCC("WAVE");
inline constexpr uint32_t kWaveFmtId = fourCC("fmt ");
inline constexpr uint32_t kWaveDataId = fourCC("data");
// "RIFF", size, "WAVE".
inline constexpr uint32_t kWaveRiffHeaderSize = 12;
inline constexpr uint32_t kWaveChunkHeaderSize = 8;
// Audio frames per second.
inline constexpr uint32_t kWaveFramesPerSecond = 40;

// Sample frames in one 25 ms audio frame.
constexpr uint32_t waveFrameSamples(uint32_t samplesPerSec) { return samplesPerSec / kWaveFramesPerSecond; }
