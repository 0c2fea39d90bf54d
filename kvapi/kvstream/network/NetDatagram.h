// NetDatagram.h - the media datagrams of a video server: the 12-byte header and its limits.
//
// Every datagram starts with three little-endian words: the frame sequence number, the fragment
// index and the fragment count of the frame; the payload follows. A sequence number of all ones
// marks a disconnection packet, whose second word is then the disconnection identifier (all ones:
// none). The payload of fragment 0 of a video frame starts with the 40-byte video frame header.
//
// Thread safety: constants and a value type only.
#pragma once

#include <cstdint>

struct NetPacketHeader {
  uint32_t sequence;
  uint32_t fragment;
  uint32_t fragmentCount;
};
static_assert(sizeof(NetPacketHeader) == 12);

inline constexpr uint32_t kNetPacketHeaderSize = 12;
// Datagrams of this size or more are ignored.
inline constexpr uint32_t kNetMaxPacketSize = 65536;
inline constexpr uint32_t kNetMaxFragments = 512;
inline constexpr uint32_t kNetDisconnectionSequence = 0xFFFFFFFFu;
inline constexpr uint32_t kNetNoDisconnectId = 0xFFFFFFFFu;

// The video frame header at the start of fragment 0's payload: ten words.
inline constexpr uint32_t kVideoFrameHeaderWords = 10;
inline constexpr uint32_t kVideoFrameHeaderSize = kVideoFrameHeaderWords * 4;
inline constexpr int kVideoHeaderNumber = 1;
inline constexpr int kVideoHeaderQuality = 2;
inline constexpr int kVideoHeaderMaxFrameSize = 3;
inline constexpr int kVideoHeaderSkip = 5;
inline constexpr int kVideoHeaderFlags = 6;
inline constexpr int kVideoHeaderTimeLow = 7;
inline constexpr int kVideoHeaderTimeHigh = 8;
inline constexpr int kVideoHeaderChunkNumber = 9;

// Flags of the video frame header's word 6 and of the audio frame header's word 0.
inline constexpr uint32_t kFrameFlagHold = 0x80000000u;
inline constexpr uint32_t SVIDEOFRAMEHEADER_FLAGS_DISCONNECT = 0x40000000u;

// The audio frame header at the start of an audio frame: flags, time low, time high, number.
inline constexpr uint32_t kAudioFrameHeaderSize = 16;
