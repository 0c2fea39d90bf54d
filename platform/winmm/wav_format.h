// wav_format.h - the RIFF WAVE file layout that the simulated devices read and write.
//
// A file is "RIFF" <size> "WAVE", then chunks of a four-character id and a 32-bit little-endian
// size, padded to even length: "fmt " holds a WAVEFORMATEX (16 bytes at least), "data" the samples.
//
// Thread safety: constants only.
#pragma once

#include <cstdint>

inline constexpr uint32_t kWavRiffHeaderBytes = 12;
inline constexpr uint32_t kWavChunkHeaderBytes = 8;
inline constexpr uint32_t kWavFormatBytes = 16;  // a PCM format chunk without cbSize
// The header the writer puts before the samples: RIFF header, "fmt " chunk, "data" chunk header.
inline constexpr uint32_t kWavWrittenHeaderBytes =
    kWavRiffHeaderBytes + kWavChunkHeaderBytes + kWavFormatBytes + kWavChunkHeaderBytes;
