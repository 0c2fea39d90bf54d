// NetFrames.cpp - test frames and their datagrams.
#include "tests/peers/NetFrames.h"

#include <algorithm>
#include <cstring>

namespace netframes {

namespace {

void putWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) { std::memcpy(bytes.data() + at, &word, 4); }

}  // namespace

uint32_t checksum(const uint8_t* bytes, uint32_t length) {
  uint32_t hash = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

std::vector<uint8_t> frameData(uint32_t number, uint32_t dataLength) {
  std::vector<uint8_t> data(std::max<uint32_t>(dataLength, 8));
  uint32_t state = number * 2654435761u + 7;
  for (size_t i = 8; i < data.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    data[i] = static_cast<uint8_t>(state >> 24);
  }
  putWord(data, 4, number);
  putWord(data, 0, checksum(data.data() + 4, static_cast<uint32_t>(data.size() - 4)));
  return data;
}

bool intactData(const uint8_t* data, uint32_t length, uint32_t number) {
  if (length < 8) return false;
  uint32_t sum, n;
  std::memcpy(&sum, data, 4);
  std::memcpy(&n, data + 4, 4);
  return n == number && sum == checksum(data + 4, length - 4);
}

std::vector<uint8_t> videoHeader(uint32_t number, uint32_t flags) {
  std::vector<uint8_t> header(40);
  const uint64_t time = timestampOf(number);
  putWord(header, 4, number);
  putWord(header, 24, flags);
  putWord(header, 28, static_cast<uint32_t>(time));
  putWord(header, 32, static_cast<uint32_t>(time >> 32));
  putWord(header, 36, chunkNumberOf(number));
  return header;
}

std::vector<uint8_t> audioHeader(uint32_t number, uint32_t flags) {
  std::vector<uint8_t> header(16);
  const uint64_t time = timestampOf(number);
  putWord(header, 0, flags);
  putWord(header, 4, static_cast<uint32_t>(time));
  putWord(header, 8, static_cast<uint32_t>(time >> 32));
  putWord(header, 12, chunkNumberOf(number));
  return header;
}

Datagram packet(uint32_t sequence, uint32_t fragmentIndex, uint32_t fragmentCount) {
  Datagram datagram(12);
  putWord(datagram, 0, sequence);
  putWord(datagram, 4, fragmentIndex);
  putWord(datagram, 8, fragmentCount);
  return datagram;
}

std::vector<Datagram> fragment(uint32_t sequence, const std::vector<uint8_t>& header,
                               const std::vector<uint8_t>& data, uint32_t mtu) {
  std::vector<uint8_t> bytes(header);
  bytes.insert(bytes.end(), data.begin(), data.end());
  const size_t piece = mtu - 12;
  const uint32_t count = static_cast<uint32_t>((bytes.size() + piece - 1) / piece);
  std::vector<Datagram> datagrams;
  for (uint32_t k = 0; k < count; ++k) {
    Datagram datagram = packet(sequence, k, count);
    const size_t from = k * piece;
    const size_t to = std::min(bytes.size(), from + piece);
    datagram.insert(datagram.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(to));
    datagrams.push_back(std::move(datagram));
  }
  return datagrams;
}

}  // namespace netframes
