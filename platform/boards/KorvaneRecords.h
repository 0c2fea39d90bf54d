// KorvaneRecords.h - the request and reply records that all three board families' drivers share.
//
// The version reply, the subband quantiser request, the statistics reply and the chip parameter
// descriptor have one layout in the families' drivers; each family's I/O control header
// (Korvane2Ioctl.h, StellaneIoctl.h, KorvaneIoctl.h) uses them with its own codes. Records are
// packed and little-endian, exactly as the drivers exchange them.
//
// Thread safety: plain records.
#pragma once

#include <cstdint>

namespace korvane_records {

inline constexpr int kSubbandCount = 42;
inline constexpr int kVersionTextSize = 80;

#pragma pack(push, 1)

// Three NUL-terminated texts: the driver version, a second text and the board's model name.
struct VersionReply {
  char driverVersion[kVersionTextSize];
  char secondText[kVersionTextSize];
  char modelName[kVersionTextSize];
};
static_assert(sizeof(VersionReply) == 240);

// The 42 subband quantisers, then their inverses; a switched-off subband is 0 in both halves.
struct QuantiserRequest {
  uint16_t quantisers[kSubbandCount];
  uint16_t inverses[kSubbandCount];
};
static_assert(sizeof(QuantiserRequest) == 168);

// One tuning parameter of a board chip, as the second-generation and four-channel drivers list it.
struct ParameterDescriptor {
  char name[80];
  char secondText[80];
  uint8_t unread1[12];
  uint32_t kind;  // 1 on/off, 2 or 3 range, anything else is skipped
  uint8_t unread2[8];
  int32_t firstBound;
  int32_t secondBound;
  int32_t defaultValue;
  int32_t value;
};
static_assert(sizeof(ParameterDescriptor) == 200);

// The coded-frame statistics of the second-generation and four-channel boards.
struct StatisticsReply {
  uint64_t frameCount;
  uint32_t lastFrameSize;
  uint32_t counters[21];
  uint8_t unread[20];
  uint32_t frameSizes[16];
  uint32_t values[16];
};
static_assert(sizeof(StatisticsReply) == 244);

#pragma pack(pop)

}  // namespace korvane_records
