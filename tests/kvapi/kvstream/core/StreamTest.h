// StreamTest.h - frames that check themselves, a client that shows its counters, reading helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvstream/core/JStream.h"
#include "kvapi/kvstream/core/StreamClient.h"

// A frame whose payload is a pattern of its number, with the payload's checksum in header word 0.
namespace test_frame {

inline uint32_t checksum(const uint8_t* bytes, uint32_t length) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (uint32_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

// Payload lengths vary from 8 to 8 + spread - 1 bytes with the number.
inline uint32_t lengthOf(uint32_t number, uint32_t spread) { return 8 + number * 2654435761u % spread; }

inline void fill(uint8_t* chunk, uint32_t number, uint32_t length) {
  auto* header = reinterpret_cast<FrameHeader*>(chunk);
  header->setLength(length);
  header->setNumber(number);
  header->setTimestamp(number);
  uint32_t state = number * 2654435761u + 1;
  for (uint32_t i = 0; i < length; ++i) {
    state = state * 1664525u + 1013904223u;
    header->payload()[i] = static_cast<uint8_t>(state >> 24);
  }
  header->words[0] = checksum(header->payload(), length);
}

// True when the frame is whole: its checksum matches and it is frame `number`.
inline bool intact(const uint8_t* chunk, uint32_t number, uint32_t maxLength) {
  const auto* header = reinterpret_cast<const FrameHeader*>(chunk);
  return header->getNumber() == number && header->getLength() <= maxLength &&
         header->words[0] == checksum(header->payload(), header->getLength());
}

// Takes a chunk of `stream`, fills it as frame `number` and publishes it.
inline void publish(JStream& stream, uint32_t number, uint32_t length) {
  fill(stream.getWriteBuffer(), number, length);
  stream.publish(1, 0);
}

}  // namespace test_frame

class TestClient : public StreamClient {
 public:
  using StreamClient::chunksPerReader;
  using StreamClient::lostFrames;
  using StreamClient::position;

  // getFrameAt under the client lock; the sequence read, or -1 for none.
  int32_t read(int32_t skip = 0, uint32_t tag = 0) {
    int32_t sequence = -1;
    lockFrame();
    if (getFrameAt(&sequence, tag, skip) == nullptr) sequence = -1;
    releaseFrame();
    return sequence;
  }
};
