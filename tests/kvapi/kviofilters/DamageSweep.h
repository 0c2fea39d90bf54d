// DamageSweep.h - reads damaged copies of a good media file: every one must be refused with an
// error or read to its end, never read outside a buffer or run without end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kvapi/kviofilters/FileInput.h"
#include "tests/kvapi/kviofilters/FrameworkFakes.h"

namespace frametest {

// Opens `bytes` as a file through `open` and reads it to its end without loop: either the reader
// refuses it with an error, or every frame is read and the end comes within a bounded count.
template <typename Open>
inline void readsSafelyOrRefuses(const ScratchDir& dir, const std::vector<uint8_t>& bytes, Open open) {
  const std::string path = dir.write("damaged", bytes);
  std::unique_ptr<FileInput> in;
  const std::string error = errorText([&] { in.reset(open(path)); });
  if (!in) {
    EXPECT_FALSE(error.empty());
    return;
  }
  in->setLoop(false);
  std::vector<uint8_t> buffer(1 << 20);
  int frames = 0;
  int stream = 0;
  uint32_t size = 0;
  while (in->readHeader(&stream, &size, nullptr, nullptr) >= 0 && frames < 10000) {
    ASSERT_LE(size, buffer.size());
    in->read(buffer.data(), size);
    ++frames;
  }
  EXPECT_LT(frames, 10000);
}

// Every prefix of `good` up to `dense` bytes, then every 61st, and 300 copies with random bytes
// changed (fixed seed).
template <typename Open>
inline void sweepDamage(const std::vector<uint8_t>& good, size_t dense, Open open) {
  ScratchDir dir;
  for (size_t length = 0; length < good.size(); length += length < dense ? 1 : 61) {
    SCOPED_TRACE(length);
    readsSafelyOrRefuses(dir, std::vector<uint8_t>(good.begin(), good.begin() + length), open);
  }
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> bytes = good;
    for (int flips = 1 + round % 8; flips > 0; --flips) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    readsSafelyOrRefuses(dir, bytes, open);
  }
}

}  // namespace frametest
