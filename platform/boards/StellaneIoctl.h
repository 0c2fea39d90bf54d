// StellaneIoctl.h - the I/O controls of the four-channel family's channel driver and their records.
//
// Each channel (of a Stellane board, or one of the four of a HALYARD board) has its own device
// "\\.\Korvane<channel>". Codes are CTL_CODE(0x22, function, buffered, access 3). A stream buffer
// is named to the driver by the three words w4, w5 and w2 of its block descriptor, which the
// base device made (KorvaneBaseIoctl.h). Used by kvapi/kvstream/Stellane and the simulated board
// (SimulatedStellaneDevice); packed, little-endian.
//
// Thread safety: plain records and constants.
#pragma once

#include <cstdint>

#include "platform/boards/KorvaneRecords.h"

namespace stellane_ioctl {

inline constexpr uint32_t KV_DRV_IOCTL_CHIPPARAMS = 0x22C084;
inline constexpr uint32_t KV_DRV_IOCTL_GETSTATS = 0x22C088;
inline constexpr uint32_t KV_DRV_IOCTL_SETBWS = 0x22C08C;
inline constexpr uint32_t KV_DRV_IOCTL_REPLAYSTREAM = 0x22C204;
inline constexpr uint32_t KV_DRV_IOCTL_STOPREPLAYSTREAM = 0x22C208;
inline constexpr uint32_t KV_DRV_IOCTL_CHANGEREPLAYSTREAM = 0x22C20C;
inline constexpr uint32_t KV_DRV_IOCTL_REPLAYAUDIOSTREAM = 0x22C224;
inline constexpr uint32_t KV_DRV_IOCTL_STOPREPLAYAUDIOSTREAM = 0x22C228;
inline constexpr uint32_t KV_DRV_IOCTL_CHANGEREPLAYAUDIOSTREAM = 0x22C22C;
inline constexpr uint32_t KV_DRV_IOCTL_CAPTURESTREAM = 0x22C244;
inline constexpr uint32_t KV_DRV_IOCTL_STOPCAPTURESTREAM = 0x22C248;
inline constexpr uint32_t KV_DRV_IOCTL_CAPTUREAUDIOSTREAM = 0x22C264;
inline constexpr uint32_t KV_DRV_IOCTL_STOPCAPTUREAUDIOSTREAM = 0x22C268;
inline constexpr uint32_t SETOSD = 0x22C284;
inline constexpr uint32_t KV_DRV_IOCTL_GETINFOS = 0x22C288;
inline constexpr uint32_t KV_DRV_IOCTL_GETVERSION = 0x22C294;

// CHIPPARAMS commands.
inline constexpr uint32_t kChipName = 0;
inline constexpr uint32_t kListParameters = 2;
inline constexpr uint32_t kReadParameter = 3;
inline constexpr uint32_t kSetParameter = 4;

inline constexpr const char* kDeviceNameFormat = "\\\\.\\Korvane%d";

using korvane_records::ParameterDescriptor;

#pragma pack(push, 1)

// The chip parameter request, one buffer for input and output. Command kListParameters with n
// descriptors uses chipParamsSize(n) bytes, the descriptors from offset 20.
struct ChipParamsRequest {
  uint32_t chipIndex;
  uint32_t command;
  uint8_t zero[8];
  union {
    uint32_t count;
    char chipName[4];  // the reply to kChipName: a NUL-terminated name from offset 16
  };
  ParameterDescriptor descriptor;
  uint8_t spare[52];
};
static_assert(sizeof(ChipParamsRequest) == 272);
inline constexpr uint32_t chipParamsSize(uint32_t descriptors) { return 72 + 200 * descriptors; }
inline constexpr uint32_t kChipParamsNameOffset = 16;
inline constexpr uint32_t kChipParamsDescriptorOffset = 20;

// The block of a stream buffer as the driver knows it: descriptor words 4, 5 and 2.
struct BlockName {
  uint32_t w4;
  uint32_t w5;
  uint32_t zero;
  uint32_t w2;
};
static_assert(sizeof(BlockName) == 16);

struct VideoCaptureRequest {
  BlockName block;
  uint32_t videoInput;
  uint32_t firstFormat;  // device codes
  uint32_t secondFormat;
  uint8_t temporalCoding;
  uint8_t unused[3];
  uint32_t frameDivisor;
};
static_assert(sizeof(VideoCaptureRequest) == 36);

struct VideoReplayRequest {
  BlockName block;
  uint32_t reader;
  uint32_t secondFormat;
  uint8_t temporalCoding;
  uint8_t unused[3];
  uint32_t frameDivisor;
};
static_assert(sizeof(VideoReplayRequest) == 32);

struct VideoReplayChangeRequest {
  BlockName block;
  uint32_t reader;
  uint8_t temporalCoding;
  uint8_t unused[3];
  uint32_t frameDivisor;
};
static_assert(sizeof(VideoReplayChangeRequest) == 28);

using AudioCaptureRequest = BlockName;
struct AudioReplayRequest {
  BlockName block;
  uint32_t reader;
};
static_assert(sizeof(AudioReplayRequest) == 20);

using StatisticsReply = korvane_records::StatisticsReply;  // sizes in 32-bit words
using QuantiserRequest = korvane_records::QuantiserRequest;
using VersionReply = korvane_records::VersionReply;

struct InfosReply {
  uint8_t bytes[16];
};
// The sync state: bit 4 of the byte at offset 4.
inline constexpr int kInfosSyncByte = 4;
inline constexpr uint8_t kInfosSyncBit = 0x10;

// SETOSD input header; width x height one-byte pixels and 1 unused byte follow.
struct OsdHeader {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
};
inline constexpr uint64_t osdInputSize(uint32_t width, uint32_t height) { return 17 + uint64_t{width} * height; }

#pragma pack(pop)

}  // namespace stellane_ioctl
