// MediaDatagrams.h - the datagrams a video server sends: frame headers, fragments and the
// disconnection packet.
//
// Every datagram starts with three little-endian words: the frame's sequence number, the
// fragment index and the fragment count. A frame (its header followed by its data) is cut into
// pieces of mtu - 12 bytes, the last one shorter. A sequence number of 0xFFFFFFFF marks a
// disconnection packet, whose second word is the disconnection identifier.
//
// Thread safety: functions of their arguments only.
#pragma once

#include <cstdint>
#include <vector>

namespace kvvideoserver {

using Datagram = std::vector<uint8_t>;

inline constexpr uint32_t kDisconnectionSequence = 0xFFFFFFFFu;
inline constexpr uint32_t kPacketHeaderBytes = 12;

// What a frame header tells the receiver besides the data.
struct FrameStamp {
  uint32_t number = 0;       // consecutive; a gap counts lost frames
  uint32_t flags = 0;        // bit 31 hold, bit 30 disconnect
  uint64_t timestamp = 0;    // microseconds
  uint32_t chunkNumber = 0;  // the receiver's chunk frame number
};

// The 40-byte video frame header: word 1 the number, 6 the flags, 7 and 8 the time stamp, 9 the
// chunk number, the others 0.
std::vector<uint8_t> videoHeader(const FrameStamp& stamp);
// The 16-byte audio frame header: the flags, the time stamp, the chunk number.
std::vector<uint8_t> audioHeader(const FrameStamp& stamp);

// A datagram of only the packet header.
Datagram packet(uint32_t sequence, uint32_t fragmentIndex, uint32_t fragmentCount);
inline Datagram disconnectionPacket(uint32_t id) { return packet(kDisconnectionSequence, id, 0); }

// `header` + `data` as datagrams of at most `mtu` bytes for frame sequence `sequence`.
// REQUIRES: mtu > 12.
std::vector<Datagram> fragment(uint32_t sequence, const std::vector<uint8_t>& header, const std::vector<uint8_t>& data,
                               uint32_t mtu);

}  // namespace kvvideoserver
