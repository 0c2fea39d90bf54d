// KorvaneIoctl.h - the I/O controls of the first-generation board driver and their records.
//
// The board's device is "\\.\Korvane<channel>". Codes are CTL_CODE(0x8000, function, buffered,
// access) with the access each code gives. A stream buffer's block is the 24-byte descriptor
// that ALLOC_BUFFER returned; the requests carry its word 0. Used by kvapi/kvstream/Korvane and
// the simulated board (SimulatedKorvaneDevice); packed, little-endian.
//
// Thread safety: plain records and constants.
#pragma once

#include <cstdint>

#include "platform/boards/KorvaneRecords.h"

namespace korvane_ioctl {

inline constexpr uint32_t KORVANE_IOCTL_INIT_CAPTURE2 = 0x800068A0;
inline constexpr uint32_t KORVANE_IOCTL_STOP_CAPTURE2 = 0x8000A8A4;
inline constexpr uint32_t KORVANE_IOCTL_ALLOC_BUFFER = 0x8000E8A8;
inline constexpr uint32_t KORVANE_IOCTL_FREE_BUFFER = 0x800068AC;
inline constexpr uint32_t KORVANE_IOCTL_INIT_AUTOPLAY2 = 0x800068B0;
inline constexpr uint32_t KORVANE_IOCTL_CHANGE_PARAM = 0x800068B4;
inline constexpr uint32_t KORVANE_STOP_AUTOPLAY2 = 0x8000A8B8;
inline constexpr uint32_t KORVANE_GET_BANDWIDTH_ = 0x8000A8BC;
inline constexpr uint32_t KORVANE_IOCTL_GET_STATS = 0x800068C8;
inline constexpr uint32_t KV_DRV_IOCTL_SETBWS = 0x8000A8CC;
inline constexpr uint32_t KORVANE_IOCTL_GETINFOS = 0x800068D0;
inline constexpr uint32_t KORVANE_IOCTL_GETVERSION = 0x800068D4;

inline constexpr const char* kDeviceNameFormat = "\\\\.\\Korvane%d";

#pragma pack(push, 1)

// ALLOC_BUFFER reply and FREE_BUFFER request: word 0 names the block to the driver, word 1 is
// its address in this process; the other words are the driver's.
struct BufferDescriptor {
  uint32_t word[6];
};
static_assert(sizeof(BufferDescriptor) == 24);

struct InitCaptureRequest {
  uint8_t formatCode;
  uint8_t secondFormatByte;  // 0x11 when the code has bits 0x08 and 0x10, else the code again
  uint8_t videoInput;
  uint8_t one;
  uint32_t buffer;  // descriptor word 0
};
static_assert(sizeof(InitCaptureRequest) == 8);

struct InitAutoplayRequest {
  uint8_t formatCode;
  uint8_t zero[3];
  uint32_t buffer;
  uint32_t reader;
};
static_assert(sizeof(InitAutoplayRequest) == 12);

struct ChangeParamRequest {
  uint32_t buffer;
  uint32_t reader;
};
static_assert(sizeof(ChangeParamRequest) == 8);

struct StatisticsReply {
  uint64_t frameCount;
  uint32_t lastFrameSize;  // in 32-bit words
  uint32_t counters[21];
  uint8_t unread[20];
};
static_assert(sizeof(StatisticsReply) == 116);

struct InfosReply {
  uint32_t word0;
  uint32_t status;  // bit 0 clear: the video input has sync
  uint32_t rest[2];
};
static_assert(sizeof(InfosReply) == 16);

using QuantiserRequest = korvane_records::QuantiserRequest;
using VersionReply = korvane_records::VersionReply;

#pragma pack(pop)

}  // namespace korvane_ioctl
