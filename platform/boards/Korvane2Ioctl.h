// Korvane2Ioctl.h - the I/O controls of the second-generation board driver and their records.
//
// A channel's device is "\\.\KVPCI2_<channel>". Every code is CTL_CODE(0x22, function, method,
// access 3); SETOSD alone uses method 3, so its input (an OSD board buffer) goes to the driver as
// it lies in memory. Both the driver class (kvapi/kvstream/Korvane2) and the simulated board
// (SimulatedKorvane2Device) use these records; they are the device's interface, packed and
// little-endian. "Buffer handle" is the 32-bit number by which the driver knows a block of the
// memory it maps into the process (GET_MAPPED_MEM).
//
// Thread safety: plain records and constants.
#pragma once

#include <cstdint>

#include "platform/boards/KorvaneRecords.h"

namespace korvane2_ioctl {

inline constexpr uint32_t IOCTL_WRITE_BAR = 0x22C004;
inline constexpr uint32_t IOCTL_READ_BAR = 0x22C008;
inline constexpr uint32_t IOCTL_WRITE_I2C = 0x22C010;
inline constexpr uint32_t IOCTL_READ_I2C = 0x22C014;
inline constexpr uint32_t IOCTL_GET_MAPPED_MEM = 0x22C040;
inline constexpr uint32_t IOCTL_UNMAP_FREE_MEM = 0x22C044;
inline constexpr uint32_t IOCTL_UNMAP_USER_MEM = 0x22C044;
inline constexpr uint32_t IOCTL_REMAP_USER_MEM = 0x22C048;
inline constexpr uint32_t IOCTL_TUNE_BOARD = 0x22C080;
inline constexpr uint32_t IOCTL_START_REPLAY = 0x22C0C0;
inline constexpr uint32_t IOCTL_CHANGE_REPLAY = 0x22C0C4;
inline constexpr uint32_t IOCTL_STOP_REPLAY = 0x22C0C8;
inline constexpr uint32_t IOCTL_START_CAPTURE = 0x22C100;
inline constexpr uint32_t IOCTL_STOP_CAPTURE = 0x22C104;
inline constexpr uint32_t IOCTL_GET_STATS = 0x22C108;
inline constexpr uint32_t IOCTL_SET_BWS = 0x22C10C;
inline constexpr uint32_t IOCTL_SET_VIDEO_THRESHOLD = 0x22C110;
inline constexpr uint32_t IOCTL_GET_INFOS = 0x22C140;
inline constexpr uint32_t IOCTL_GETVERSION = 0x22C14C;
inline constexpr uint32_t SETOSD = 0x22C153;
// Two codes without input or output whose purpose is the driver's (functions 0x55 and 0x56).
inline constexpr uint32_t IOCTL_FUNCTION_55 = 0x22C154;
inline constexpr uint32_t IOCTL_FUNCTION_56 = 0x22C158;
inline constexpr uint32_t SET_TRACE_FLAGS = 0x22C160;
inline constexpr uint32_t IOCTL_READ_VCXO_CALIBRATION = 0x22C164;
inline constexpr uint32_t IOCTL_WRITE_VCXO_CALIBRATION = 0x22C168;
inline constexpr uint32_t IOCTL_SET_FREQ_DEVIATION = 0x22C16C;
inline constexpr uint32_t IOCTL_WRITE_BOARD_INFORMATION = 0x22C170;
inline constexpr uint32_t IOCTL_READ_BOARD_INFORMATION = 0x22C174;
inline constexpr uint32_t IOCTL_SET_VCXO_CALIBRATION = 0x22C178;
inline constexpr uint32_t IOCTL_GET_VCXO_CALIBRATION = 0x22C17C;
inline constexpr uint32_t IOCTL_SET_VIDEO_FILTER = 0x22C180;
inline constexpr uint32_t IOCTL_GET_VIDEO_FILTER = 0x22C184;
inline constexpr uint32_t IOCTL_GET_ALARM_INPUTS = 0x22C240;

// TUNE_BOARD commands.
inline constexpr uint32_t GetNumberOfChips = 0;
inline constexpr uint32_t GetNumberOfParameters = 1;
inline constexpr uint32_t GetName = 3;
inline constexpr uint32_t GetParameters = 5;
inline constexpr uint32_t GetParameterValue = 7;
inline constexpr uint32_t SetParameterValue = 8;

// The device name's format, with the channel number in place of %d.
inline constexpr const char* kDeviceNameFormat = "\\\\.\\KVPCI2_%d";

using korvane_records::ParameterDescriptor;

#pragma pack(push, 1)

struct TuneBoardRequest {
  uint32_t chipIndex;
  uint32_t command;
  uint32_t count;
  ParameterDescriptor descriptor;
};
static_assert(sizeof(TuneBoardRequest) == 212);

// The reply header; GetParameters replies carry `count` descriptors from offset 88.
struct TuneBoardReplyHeader {
  uint32_t status;  // 0 = done
  union {
    uint32_t count;     // GetNumberOfChips, GetNumberOfParameters, GetParameters
    char chipName[84];  // GetName
  };
};
static_assert(sizeof(TuneBoardReplyHeader) == 88);

// The one-descriptor reply (288 bytes) of every command but GetParameters.
struct TuneBoardReply {
  TuneBoardReplyHeader header;
  ParameterDescriptor descriptor;
};
static_assert(sizeof(TuneBoardReply) == 288);
inline constexpr uint32_t tuneBoardReplySize(uint32_t descriptors) { return 88 + 200 * descriptors; }

struct StartCaptureRequest {
  uint32_t videoBuffer;
  uint32_t firstFormat;
  uint32_t secondFormat;
  uint32_t videoInput;
  uint32_t videoMode;
  uint8_t temporalCoding;
  uint8_t pad1[3];
  uint32_t frameDivisor;
  uint8_t videoFlag;
  uint8_t pad2[3];
  uint32_t audioBuffer;
  uint32_t audioFormat;
  uint32_t audioInput;
};
static_assert(sizeof(StartCaptureRequest) == 44);

struct StopCaptureRequest {
  uint8_t stopVideo;
  uint8_t stopAudio;
  uint8_t pauseVideo;
  uint8_t pauseAudio;
};
static_assert(sizeof(StopCaptureRequest) == 4);

struct StartReplayRequest {
  uint32_t videoBuffer;
  uint32_t videoReader;
  uint32_t secondFormat;
  uint32_t videoMode;
  uint8_t temporalCoding;
  uint8_t pad[3];
  uint32_t frameDivisor;
  uint32_t audioBuffer;
  uint32_t audioReader;
  uint32_t zero;
};
static_assert(sizeof(StartReplayRequest) == 36);

struct ChangeReplayRequest {
  uint32_t videoBuffer;
  uint32_t videoReader;
  uint8_t temporalCoding;
  uint8_t pad[3];
  uint32_t frameDivisor;
  uint32_t audioBuffer;
  uint32_t audioReader;
};
static_assert(sizeof(ChangeReplayRequest) == 24);

struct StopReplayRequest {
  uint8_t stopVideo;
  uint8_t stopAudio;
};
static_assert(sizeof(StopReplayRequest) == 2);

using StatisticsReply = korvane_records::StatisticsReply;
using QuantiserRequest = korvane_records::QuantiserRequest;
using VersionReply = korvane_records::VersionReply;

// GET_INFOS reply bit 0: the video input has sync.
inline constexpr uint32_t kInfoSync = 0x1;

// SETOSD input header; width x height 32-bit pixels and 4 unused bytes follow.
struct OsdHeader {
  uint32_t x;
  uint32_t y;
  uint32_t width;
  uint32_t height;
};
inline constexpr uint64_t osdInputSize(uint32_t width, uint32_t height) { return 20 + uint64_t{4} * width * height; }

struct MappedMemRequest {
  uint32_t sizeInBytes;
  uint32_t zero;
};
struct MappedMemReply {
  uint32_t w0;
  uint32_t address;  // the block's address in this process
  uint32_t handle;   // the driver's buffer handle
};
static_assert(sizeof(MappedMemReply) == 12);
struct RemapRequest {
  uint32_t handle;
  uint32_t zero;
};
struct RemapReply {
  uint32_t w0;
  uint32_t address;
};

struct ReadBarRequest {
  uint32_t window;  // the window number in the low byte
  uint32_t offset;
};
struct WriteBarRequest {
  uint32_t window;
  uint32_t offset;
  uint32_t value;
};
static_assert(sizeof(WriteBarRequest) == 12);

struct ReadI2cRequest {
  uint32_t firstWord;
  uint32_t secondWord;
  uint8_t address[32];
  uint32_t addressCount;
  uint32_t readCount;
  uint32_t furtherWord;
  uint32_t zero;
  uint32_t leadingWord;
};
static_assert(sizeof(ReadI2cRequest) == 60);
struct WriteI2cRequest {
  uint32_t firstWord;
  uint32_t secondWord;
  uint8_t address[32];
  uint32_t addressCount;
  uint8_t data[128];
  uint32_t dataCount;
  uint32_t furtherWord;
  uint32_t zero;
  uint32_t leadingWord;
};
static_assert(sizeof(WriteI2cRequest) == 188);
inline constexpr uint32_t kI2cDataSize = 128;

struct VcxoReadRequest {
  char name[8];
  uint32_t number;
};
static_assert(sizeof(VcxoReadRequest) == 12);
struct VcxoWriteRequest {
  char name[8];
  uint32_t number;
  uint8_t values[3];
  uint8_t zero;
};
static_assert(sizeof(VcxoWriteRequest) == 16);

inline constexpr uint32_t kBoardInformationSize = 188;
struct BoardInformationWriteRequest {
  char name[8];
  uint8_t record[kBoardInformationSize];
};
static_assert(sizeof(BoardInformationWriteRequest) == 196);

struct VideoFilterRecord {
  uint8_t first;
  uint8_t second;
  uint8_t third;  // sent as 0
};
static_assert(sizeof(VideoFilterRecord) == 3);

#pragma pack(pop)

}  // namespace korvane2_ioctl
