// JMP3.h - an MPEG audio Layer III stream's parameters, its frame headers and its tables.
//
// JMP3 is the interface that the encoder and the decoder share. The static functions parse and
// size frame headers, look up the bit rates that capture offers and hand out pre-encoded frames
// of digital silence.
//
// parseHeader rejects: a missing 11-bit sync, the reserved version, any layer but III, bit-rate
// index 15 and sample-rate index 3. It reads exactly 4 bytes and nothing else.
//
// Thread safety: the functions are reentrant and the tables constant.
#pragma once

#include <cstdint>

// One row of the capture bit-rate table.
struct JMP3BitrateInfo {
  int32_t bitrate;  // bits per second
  int32_t sampleRate;
  int32_t channels;
  int32_t version;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
};

// One complete silent frame: no CRC, no padding.
struct JMP3SilentFrame {
  int32_t bitrate;  // bits per second
  int32_t length;   // bytes
  const uint8_t* frame;
};

class JMP3 {
 public:
  virtual int32_t samplesPerFrame() = 0;  // per channel
  virtual int32_t frameBytes() = 0;       // without padding
  virtual int32_t sampleRate() = 0;
  virtual int32_t channels() = 0;
  virtual int32_t bitrate() = 0;  // bits per second
  virtual int32_t version() = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5

  // Parses the 4 header bytes; any out pointer may be null. False for anything but a valid
  // Layer III header; free format (bit-rate index 0) is valid with bit rate 0.
  static bool parseHeader(const uint8_t* header, int32_t* bitrate, int32_t* version, int32_t* sampleRate,
                          int32_t* channels, bool* padding, bool* crc);
  // Samples per frame (1152 for version 1, else 576) and bytes without padding
  // (bit rate x 144 / rate, or x 72 for versions 2 and 3); either out pointer may be null.
  // REQUIRES: sampleRate > 0.
  static void frameSize(int32_t sampleRate, int32_t bitrate, int32_t version, int32_t* samplesPerFrame,
                        int32_t* frameBytes);
  // The header's bit-rate index for `bitrate` under `version`; -1 when the table has none.
  static int32_t bitrateIndex(int32_t bitrate, int32_t version);

  // The capture bit-rate table: 13 rows.
  static int32_t bitrateCount();
  // Row `index`; null for an index outside 0..12.
  static const JMP3BitrateInfo* bitrateRow(int32_t index);
  // The row with `bitrate`, or null.
  static const JMP3BitrateInfo* findBitrate(int32_t bitrate);
  // The row's sample rate, channels and version; false (nothing written) for an unknown bit rate.
  static bool frameInfo(int32_t bitrate, int32_t* sampleRate, int32_t* channels, int32_t* version);
  // The silent frame for `bitrate` (16 rates from 8000 to 256000), or null.
  static const JMP3SilentFrame* silentFrame(int32_t bitrate);

 protected:
  ~JMP3() = default;
};
