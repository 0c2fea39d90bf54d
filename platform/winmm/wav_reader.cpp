// wav_reader.cpp - RIFF WAVE parsing.
#include "platform/winmm/wav_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/winmm/wav_format.h"

namespace {

// Loads a WAV file whole and walks its chunks from offset 12 until the first "data" chunk, which
// ends the parse. Numbers are put together byte by byte, so neither host byte order nor alignment
// matters.
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool parseWav(const uint8_t* bytes, size_t length, WavContents* out) {
  if (length < kWavRiffHeaderBytes || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return false;
  bool haveFormat = false;
  size_t at = kWavRiffHeaderBytes;
  // `at` never exceeds `length` here, so the unsigned subtraction cannot wrap.
  while (length - at >= kWavChunkHeaderBytes) {
    const uint8_t* chunk = bytes + at;
    const uint32_t size = le32(chunk + 4);
    const uint8_t* body = chunk + kWavChunkHeaderBytes;
    // Compares with the bytes left rather than adding to `at`, so a huge size cannot overflow.
    if (size > length - at - kWavChunkHeaderBytes) return false;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < kWavFormatBytes) return false;
      out->format.wFormatTag = le16(body);
      out->format.nChannels = le16(body + 2);
      out->format.nSamplesPerSec = le32(body + 4);
      out->format.nAvgBytesPerSec = le32(body + 8);
      out->format.nBlockAlign = le16(body + 12);
      out->format.wBitsPerSample = le16(body + 14);
      out->format.cbSize = 0;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come before the samples.
      if (!haveFormat) return false;
      out->data.assign(body, body + size);
      return true;
    }
    // An odd chunk has a pad byte: size 5 advances 8 + 5 + 1 = 14 bytes.
    at += kWavChunkHeaderBytes + size + (size & 1);
    if (at > length) return false;
  }
  return false;
}

bool readWavFile(const std::string& path, WavContents* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return parseWav(bytes.data(), bytes.size(), out);
}
