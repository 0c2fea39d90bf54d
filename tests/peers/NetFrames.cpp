// NetFrames.cpp - test frames and their datagrams.
#include "tests/peers/NetFrames.h"

#include <cstring>

namespace netframes {

namespace {

// Stores the word in the machine's byte order, as intactData reads it back; the caller makes sure
// that four bytes exist at the offset.
void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) { std::memcpy(bytes.data() + at, &word, 4); }

}  // namespace

uint32_t checksum(const uint8_t* bytes, uint32_t length) {
  uint32_t hash = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

std::vector<uint8_t> frameData(uint32_t number, uint32_t dataLength) {
  // At least 8 bytes, so that both leading words fit.
  std::vector<uint8_t> data(std::max<uint32_t>(dataLength, 8));
  uint32_t state = number * 2654435761u + 7;
  for (size_t i = 8; i < data.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    data[i] = static_cast<uint8_t>(state >> 24);
  }
  // The number goes in before the checksum, which covers everything from byte 4 on.
  putWord(data, 4, number);
  putWord(data, 0, checksum(data.data() + 4, static_cast<uint32_t>(data.size() - 4)));
  return data;
}

bool intactData(const uint8_t* data, uint32_t length, uint32_t number) {
  // Also keeps length - 4 below from wrapping round.
  if (length < 8) return false;
  uint32_t sum, n;
  std::memcpy(&sum, data, 4);
  std::memcpy(&n, data + 4, 4);
  return n == number && sum == checksum(data + 4, length - 4);
}

std::vector<uint8_t> videoHeader(uint32_t number, uint32_t flags) {
  return kvvideoserver::videoHeader({number, flags, timestampOf(number), chunkNumberOf(number)});
}

std::vector<uint8_t> audioHeader(uint32_t number, uint32_t flags) {
  return kvvideoserver::audioHeader({number, flags, timestampOf(number), chunkNumberOf(number)});
}

}  // namespace netframes
