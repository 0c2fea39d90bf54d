// JMP3.cpp - frame header parsing and sizing, and the capture bit-rate table.
#include "kvapi/kvutils/mp3/JMP3.h"

namespace {

// Entries are kbit/s, indexed by the header's 4-bit rate index. Entry 0 is free format, and index
// 15 has no entry, so parseHeader must reject it before the lookup. The second table serves
// versions 2 and 3 alike.
constexpr int32_t kBitratesV1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int32_t kBitratesV2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// The row is the version minus 1 and the column is the header's 2-bit sample-rate index.
constexpr int32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

constexpr JMP3BitrateInfo kBitrateTable[] = {
    {24000, 22050, 1, 2},  {32000, 22050, 2, 2},  {40000, 22050, 2, 2},  {48000, 22050, 2, 2},  {56000, 22050, 2, 2},
    {64000, 22050, 2, 2},  {80000, 44100, 2, 1},  {96000, 44100, 2, 1},  {112000, 44100, 2, 1}, {128000, 44100, 2, 1},
    {144000, 44100, 2, 1}, {160000, 44100, 2, 1}, {176000, 44100, 2, 1},
};
constexpr int32_t kBitrateRows = sizeof kBitrateTable / sizeof kBitrateTable[0];

}  // namespace

bool JMP3::parseHeader(const uint8_t* bytes, int32_t* bitrate, int32_t* version, int32_t* sampleRate, int32_t* channels,
                       bool* padding, bool* crc) {
  // Big-endian assembly puts the first sync bit at bit 31. Widening each byte first keeps the
  // shift by 24 out of int's sign bit.
  const uint32_t h = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
  int32_t v;
  switch ((h >> 19) & 3) {
    case 3: v = 1; break;
    case 2: v = 2; break;
    case 0: v = 3; break;
    default: return false;
  }
  if (((h >> 17) & 3) != 1) return false;
  const uint32_t rateIndex = (h >> 12) & 15;
  const uint32_t frequencyIndex = (h >> 10) & 3;
  if (rateIndex == 15 || frequencyIndex == 3) return false;
  // For FF FB 90 64 the version is 1 and the rate index 9, which gives 128000; sample-rate index 0
  // gives 44100.
  if (bitrate) *bitrate = (v == 1 ? kBitratesV1 : kBitratesV2)[rateIndex] * 1000;
  if (version) *version = v;
  if (sampleRate) *sampleRate = kSampleRates[v - 1][frequencyIndex];
  if (channels) *channels = ((h >> 6) & 3) == 3 ? 1 : 2;
  if (padding) *padding = (h >> 9) & 1;
  // The protection bit is inverted: 0 means that a CRC follows the header.
  if (crc) *crc = ((h >> 16) & 1) == 0;
  return true;
}

void JMP3::frameSize(int32_t sampleRate, int32_t bitrate, int32_t version, int32_t* samplesPerFrame,
                     int32_t* frameBytes) {
  const bool first = version == 1;
  if (samplesPerFrame) *samplesPerFrame = first ? 1152 : 576;
  // The division rounds down: 128000 x 144 / 44100 is 417.96, so 417. A frame with the padding bit
  // set is one byte longer, which the caller adds.
  if (frameBytes) *frameBytes = static_cast<int32_t>(int64_t{bitrate} * (first ? 144 : 72) / sampleRate);
}

int32_t JMP3::bitrateIndex(int32_t bitrate, int32_t version) {
  const int32_t* table = version == 1 ? kBitratesV1 : kBitratesV2;
  // Starting at 1 keeps a bit rate of 0 from matching the free-format entry.
  for (int32_t i = 1; i < 15; ++i)
    if (table[i] * 1000 == bitrate) return i;
  return -1;
}

int32_t JMP3::bitrateCount() { return kBitrateRows; }

const JMP3BitrateInfo* JMP3::bitrateRow(int32_t index) {
  return index >= 0 && index < kBitrateRows ? &kBitrateTable[index] : nullptr;
}

const JMP3BitrateInfo* JMP3::findBitrate(int32_t bitrate) {
  for (const JMP3BitrateInfo& row : kBitrateTable)
    if (row.bitrate == bitrate) return &row;
  return nullptr;
}

bool JMP3::frameInfo(int32_t bitrate, int32_t* sampleRate, int32_t* channels, int32_t* version) {
  const JMP3BitrateInfo* row = findBitrate(bitrate);
  if (row == nullptr) return false;
  if (sampleRate) *sampleRate = row->sampleRate;
  if (channels) *channels = row->channels;
  if (version) *version = row->version;
  return true;
}
