// wav_writer.h - writes PCM samples to a RIFF WAVE file as they come.
//
// The header is written at once with empty sizes; close fills the sizes in. A file that cannot
// be created makes a writer that drops what it is given.
//
// Thread safety: one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/winmm/mmsystem.h"

class WavWriter {
 public:
  WavWriter(const std::string& path, const WAVEFORMATEX& format);
  ~WavWriter();  // close
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void append(const uint8_t* bytes, size_t length);
  void close();

 private:
  std::FILE* file;
  uint32_t dataBytes = 0;
};
