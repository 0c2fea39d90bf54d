// KorvaneBaseIoctl.h - the I/O controls of the four-channel family's base device.
//
// The base device "\\.\KVBASE00000000" gets memory blocks for stream buffers and maps them into
// the process, so that the boards can write into them directly. The words w0 to w3 of a get
// reply identify a block to the driver; the process keeps them and hands them back. Codes are
// CTL_CODE(0x22, function, buffered, access 3). Used by kvapi/kvstream/KorvaneBase and the
// simulated base device (SimulatedKorvaneBaseDevice); packed, little-endian.
//
// Thread safety: plain records and constants.
#pragma once

#include <cstdint>

namespace korvane_base_ioctl {

inline constexpr uint32_t KV_DRV_IOCTL_GETMEM = 0x22C044;
inline constexpr uint32_t KV_DRV_IOCTL_FREEMEM = 0x22C048;
inline constexpr uint32_t KV_DRV_IOCTL_MAPMEM = 0x22C04C;
inline constexpr uint32_t KV_DRV_IOCTL_UNMAPMEM = 0x22C050;

inline constexpr const char* kDeviceName = "\\\\.\\KVBASE00000000";

#pragma pack(push, 1)

// GETMEM request: the block's size in 32-bit words.
struct GetMemRequest {
  uint32_t words;
};
// GETMEM reply, MAPMEM request; FREEMEM request with w2 = 0.
struct BlockWords {
  uint32_t w0;
  uint32_t w1;
  uint32_t w2;
  uint32_t w3;
};
static_assert(sizeof(BlockWords) == 16);
// MAPMEM reply; UNMAPMEM request with w2 = 0.
struct MappedBlock {
  BlockWords words;
  uint32_t address;  // the block's address in this process
};
static_assert(sizeof(MappedBlock) == 20);

#pragma pack(pop)

}  // namespace korvane_base_ioctl
