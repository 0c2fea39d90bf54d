// CoefficientPlane.h - test planes with margins, filled with seeded random samples.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/KernelConventions.h"

namespace kvkernels {

// A plane of nominal width x height with the kernels' pitch and margins and nothing more, so that
// AddressSanitizer reports any access past the bottom margin.
struct CoefficientPlane {
  CoefficientPlane(uint32_t width, uint32_t height, uint32_t seed = 1)
      : width(width), height(height), pitch(PlanePitch(width)), memory(PlaneSamples(pitch, height)) {
    Randomise(seed, -32768, 32767);
  }
  void Randomise(uint32_t seed, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    for (auto& v : memory) v = static_cast<int16_t>(dist(rng));
  }
  // Random nominal samples in [lo, hi]; margins keep their contents.
  void FillNominal(uint32_t seed, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) at(x, y) = static_cast<int16_t>(dist(rng));
  }
  int16_t* margin() { return memory.data(); }
  int16_t& at(uint32_t x, uint32_t y) { return memory[NominalOffset(pitch, x, y)]; }
  int16_t at(uint32_t x, uint32_t y) const { return memory[NominalOffset(pitch, x, y)]; }
  std::vector<int16_t> Nominal() const {
    std::vector<int16_t> out;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) out.push_back(at(x, y));
    return out;
  }

  uint32_t width, height, pitch;
  std::vector<int16_t> memory;
};

}  // namespace kvkernels
