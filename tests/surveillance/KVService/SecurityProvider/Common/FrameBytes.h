// FrameBytes.h - test frames: seeded bytes, split into gather entries, and raw datagrams.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "surveillance/KVService/SecurityProvider/Common/Buffer.h"

// `size` bytes from a fixed seed.
inline std::vector<uint8_t> frameBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Entries over `bytes` cut at the given lengths, the last entry taking the rest.
inline kvsec_provider::BufferList entriesOf(std::vector<uint8_t>& bytes, std::initializer_list<uint32_t> cuts) {
  kvsec_provider::BufferList entries;
  uint32_t at = 0;
  for (uint32_t cut : cuts) {
    if (at + cut > bytes.size()) break;
    entries.push_back({bytes.data() + at, cut});
    at += cut;
  }
  entries.push_back({bytes.data() + at, static_cast<uint32_t>(bytes.size() - at)});
  return entries;
}

// A datagram: the three little-endian header words, then `payload`.
inline std::vector<uint8_t> datagram(uint32_t frameNumber, uint32_t fragmentIndex, uint32_t fragmentCount,
                                     const std::vector<uint8_t>& payload = {}) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : {frameNumber, fragmentIndex, fragmentCount})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}
