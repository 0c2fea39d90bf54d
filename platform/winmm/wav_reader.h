// wav_reader.h - reads a RIFF WAVE file into memory.
//
// Rejects (returns false): a file that cannot be read, a missing "RIFF"/"WAVE" signature, a
// missing or short "fmt " chunk, a missing "data" chunk, and a chunk that runs past the end of
// the file. Chunks of other ids are skipped.
//
// Thread safety: reentrant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/winmm/mmsystem.h"

struct WavContents {
  WAVEFORMATEX format{};  // cbSize 0
  std::vector<uint8_t> data;
};

bool readWavFile(const std::string& path, WavContents* out);
// The same for a file already in memory.
bool parseWav(const uint8_t* bytes, size_t length, WavContents* out);
