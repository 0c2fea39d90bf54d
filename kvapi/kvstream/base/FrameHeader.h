// FrameHeader.h - the 32 bytes at the start of every stream chunk; the payload follows.
//
// Length is the payload's byte count; the frame number is the producer's (0 from
// JStream::writeFrame); the time stamp holds microseconds in its low 63 bits and a flag in bit 63
// that setTimestamp keeps. The four last words are the producers' own.
//
// Thread safety: a chunk belongs to the writer until it is published and is only read afterwards
// (js_buffer.h).
#pragma once

#include <cstdint>

struct FrameHeader {
  static constexpr uint32_t kSize = 32;
  static constexpr uint64_t kTimestampFlag = uint64_t{1} << 63;

  void setLength(uint32_t bytes) { length = bytes; }
  void setNumber(uint32_t frameNumber) { number = frameNumber; }
  // Writes the low 63 bits; bit 63 stays.
  void setTimestamp(uint64_t microseconds) {
    timestamp = (timestamp & kTimestampFlag) | (microseconds & ~kTimestampFlag);
  }
  // Sets (true) or clears bit 63 of the time stamp; the other 63 bits stay.
  void setFlag(bool on) { timestamp = on ? timestamp | kTimestampFlag : timestamp & ~kTimestampFlag; }
  bool getFlag() const { return (timestamp & kTimestampFlag) != 0; }
  uint32_t getLength() const { return length; }
  uint32_t getNumber() const { return number; }
  // Without bit 63.
  uint64_t getTimestamp() const { return timestamp & ~kTimestampFlag; }

  uint8_t* payload() { return reinterpret_cast<uint8_t*>(this) + kSize; }
  const uint8_t* payload() const { return reinterpret_cast<const uint8_t*>(this) + kSize; }

  uint32_t length;
  uint32_t number;
  uint64_t timestamp;
  uint32_t words[4];
};

static_assert(sizeof(FrameHeader) == FrameHeader::kSize);
