// MP3SideInfo.cpp - the main-data length fields of Layer III side information.
#include "kvapi/kvutils/mp3/MP3SideInfo.h"

#include "kvapi/kvutils/mp3/JMP3.h"

namespace {

constexpr int32_t kHeaderBytes = 4;

// Reads `count` bits, most significant first, from bit `position` on.
uint32_t readBits(const uint8_t* bytes, int32_t position, int32_t count) {
  uint32_t value = 0;
  for (int32_t i = 0; i < count; ++i, ++position)
    value = value << 1 | ((bytes[position >> 3] >> (7 - (position & 7))) & 1);
  return value;
}

}  // namespace

bool readMP3SideInfo(const uint8_t* frame, int32_t length, MP3SideInfo* out) {
  int32_t version = 0, channels = 0;
  bool crc = false;
  if (length < kHeaderBytes || !JMP3::parseHeader(frame, nullptr, &version, nullptr, &channels, nullptr, &crc) || crc)
    return false;
  const bool mpeg1 = version == 1;
  const int32_t sideBytes = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
  if (length < kHeaderBytes + sideBytes) return false;
  const uint8_t* side = frame + kHeaderBytes;
  // main_data_begin, private bits and (MPEG-1) the scale-factor selection, then one block of
  // fields per granule and channel that starts with its 12-bit part 2 and 3 length.
  const int32_t beginBits = mpeg1 ? 9 : 8;
  const int32_t privateBits = mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2);
  const int32_t granules = mpeg1 ? 2 : 1;
  const int32_t blockBits = mpeg1 ? 59 : 63;
  int32_t position = beginBits + privateBits + (mpeg1 ? 4 * channels : 0);
  int32_t bits = 0;
  for (int32_t i = 0; i < granules * channels; ++i, position += blockBits)
    bits += static_cast<int32_t>(readBits(side, position, 12));
  out->sideInfoBytes = sideBytes;
  out->mainDataBegin = static_cast<int32_t>(readBits(side, 0, beginBits));
  out->mainDataBits = bits;
  return true;
}
