// wav_writer.cpp - RIFF WAVE output.
#include "platform/winmm/wav_writer.h"

#include "platform/winmm/wav_format.h"

namespace {

// Writes a WAV file whose sizes are known only at the end: the constructor writes a header with
// zero sizes, append counts the sample bytes, and close seeks back to fill both sizes in. If the
// file did not open, append and close do nothing.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

}  // namespace

WavWriter::WavWriter(const std::string& path, const WAVEFORMATEX& format) : file(std::fopen(path.c_str(), "wb")) {
  if (file == nullptr) return;
  uint8_t header[kWavWrittenHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put32(header + 16, kWavFormatBytes);
  put16(header + 20, format.wFormatTag);
  put16(header + 22, format.nChannels);
  put32(header + 24, format.nSamplesPerSec);
  put32(header + 28, format.nAvgBytesPerSec);
  put16(header + 32, format.nBlockAlign);
  put16(header + 34, format.wBitsPerSample);
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  std::fwrite(header, 1, sizeof header, file);
}

WavWriter::~WavWriter() { close(); }

void WavWriter::append(const uint8_t* bytes, size_t length) {
  if (file == nullptr) return;
  // Counts what fwrite accepted, so a short write does not inflate the sizes.
  dataBytes += static_cast<uint32_t>(std::fwrite(bytes, 1, length, file));
}

void WavWriter::close() {
  if (file == nullptr) return;
  uint8_t size[4];
  // The RIFF size leaves out the first 8 bytes: 1000 sample bytes give 44 - 8 + 1000 = 1036.
  put32(size, kWavWrittenHeaderBytes - 8 + dataBytes);
  std::fseek(file, 4, SEEK_SET);
  std::fwrite(size, 1, 4, file);
  put32(size, dataBytes);
  std::fseek(file, kWavWrittenHeaderBytes - 4, SEEK_SET);
  std::fwrite(size, 1, 4, file);
  std::fclose(file);
  // Makes a second close harmless, such as the destructor's after an explicit one.
  file = nullptr;
}
