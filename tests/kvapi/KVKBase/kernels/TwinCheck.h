// TwinCheck.h - random sample areas for checking every kernel twin against its reference.
//
// A Scene holds one random area per shape, each with spare rows and columns around what a kernel
// is asked to touch, an odd pitch and a start shifted off alignment. A check runs the reference
// on one copy of a scene and a twin on another, then compares every byte of every area, so a twin
// that differs from the reference anywhere, inside the width or in the spare bytes, fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "kvapi/KVKBase/kernels/common/KernelIsa.h"

namespace kvtest {

// One area: bytes per sample and samples per unit of width.
struct AreaShape {
  int sampleBytes;
  int samplesPerUnit;
};

class Scene {
 public:
  static constexpr uint32_t kSpareSamples = 24;
  static constexpr uint32_t kSpareRows = 9;

  Scene(std::initializer_list<AreaShape> shapes, uint32_t width, uint32_t rows, int shift, unsigned seed) {
    std::mt19937 rng(seed);
    for (const AreaShape& s : shapes) {
      Area a;
      a.pitch = static_cast<int32_t>((width * s.samplesPerUnit + kSpareSamples + (shift | 1)) * s.sampleBytes);
      a.start = static_cast<size_t>(shift) * s.sampleBytes;
      a.bytes.resize(a.start + static_cast<size_t>(a.pitch) * (rows + kSpareRows));
      for (auto& b : a.bytes) b = static_cast<uint8_t>(rng());
      areas.push_back(std::move(a));
    }
  }

  // The top-left sample of area `i`.
  template <typename T = uint8_t>
  T* at(size_t i) {
    return reinterpret_cast<T*>(areas[i].bytes.data() + areas[i].start);
  }
  int32_t pitch(size_t i) const { return areas[i].pitch; }
  // Applies `f` to every byte of area `i` (to bring random bytes into a kernel's input range).
  template <typename F>
  void mapBytes(size_t i, F f) {
    for (auto& b : areas[i].bytes) b = f(b);
  }

  bool operator==(const Scene& other) const {
    for (size_t i = 0; i < areas.size(); ++i)
      if (areas[i].bytes != other.areas[i].bytes) return false;
    return true;
  }

 private:
  struct Area {
    int32_t pitch = 0;
    size_t start = 0;
    std::vector<uint8_t> bytes;
  };
  std::vector<Area> areas;
};

inline constexpr uint32_t kTwinWidths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 65, 100};

// Runs `run(fn, scene, width, rows)` with the reference (the table's last entry) and with every
// twin the processor has, over odd widths, 1 and 3 rows and shifted starts, and expects equal
// scenes.
template <typename Fn, size_t N, typename Run>
void expectTwinsMatch(const KernelTwin<Fn> (&twins)[N], std::initializer_list<AreaShape> shapes, Run run) {
  const Fn reference = twins[N - 1].fn;
  for (size_t t = 0; t + 1 < N; ++t) {
    if (!kernelIsaAvailable(twins[t].isa)) continue;
    for (uint32_t width : kTwinWidths)
      for (uint32_t rows : {1u, 3u})
        for (int shift : {0, 1, 3}) {
          SCOPED_TRACE(testing::Message()
                       << twins[t].name << " width=" << width << " rows=" << rows << " shift=" << shift);
          Scene expected(shapes, width, rows, shift, width * 31 + rows + shift);
          Scene actual = expected;
          run(reference, expected, width, rows);
          run(twins[t].fn, actual, width, rows);
          EXPECT_TRUE(expected == actual);
        }
  }
}

}  // namespace kvtest
