// MediaDatagramFormat.h - the layout of a media datagram: a 12-byte header, then payload.
//
// Header words, each unsigned 32-bit little-endian: frame number, fragment index, fragment
// count. The payload is the next part of the frame. Shared by the packetizer and unpacketizer.
//
// Thread safety: constants and pure functions.
#pragma once

#include <cstdint>

namespace kvsec_provider {

inline constexpr int32_t kMediaHeaderBytes = 12;
// The frame number that marks a disconnection packet, never a media frame.
inline constexpr uint32_t kDisconnectionFrameNumber = 0xFFFFFFFFu;

struct MediaHeader {
  uint32_t frameNumber;
  uint32_t fragmentIndex;
  uint32_t fragmentCount;
};

inline void storeLittleEndian32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t loadLittleEndian32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{at[i]} << (8 * i);
  return value;
}

// Writes `header` into the 12 bytes at `at`.
inline void storeMediaHeader(uint8_t* at, const MediaHeader& header) {
  storeLittleEndian32(at, header.frameNumber);
  storeLittleEndian32(at + 4, header.fragmentIndex);
  storeLittleEndian32(at + 8, header.fragmentCount);
}

// Reads the header from the 12 bytes at `at`.
inline MediaHeader loadMediaHeader(const uint8_t* at) {
  return {loadLittleEndian32(at), loadLittleEndian32(at + 4), loadLittleEndian32(at + 8)};
}

}  // namespace kvsec_provider
