// Walks the input as a sequence of MP3 frames: header parsing, frame sizing and side information.
#include <cstddef>
#include <cstdint>

#include "kvapi/kvutils/mp3/JMP3.h"
#include "kvapi/kvutils/mp3/MP3SideInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at + 4 <= size) {
    int32_t bitrate = 0, version = 0, rate = 0, channels = 0;
    bool padding = false, crc = false;
    if (!JMP3::parseHeader(data + at, &bitrate, &version, &rate, &channels, &padding, &crc) || bitrate == 0) {
      ++at;  // garbage between frames: look for the next sync
      continue;
    }
    int32_t samples = 0, bytes = 0;
    JMP3::frameSize(rate, bitrate, version, &samples, &bytes);
    const size_t length = static_cast<size_t>(bytes) + (padding ? 1 : 0);
    MP3SideInfo side{};
    readMP3SideInfo(data + at, static_cast<int32_t>(size - at < length ? size - at : length), &side);
    if (length < 4 || at + length > size) break;  // a truncated last frame
    at += length;
  }
  return 0;
}
