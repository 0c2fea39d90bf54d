// PlaneDecoder.h - a FixedPointDecoder with one bordered buffer per subband, for tests.
//
// reconstruct and analyze only count their calls, so tests see the planes exactly as parsing
// left them. Every buffer starts filled with kUntouched.
#pragma once

#include <cstdint>
#include <vector>

#include "kvapi/kvcodec/FixedPointDecoder.h"

class PlaneDecoder : public FixedPointDecoder {
 public:
  static constexpr int16_t kUntouched = 0x5555;

  PlaneDecoder(int32_t width, int32_t height, int32_t scale, uint32_t flags, FrameProvider* provider = nullptr,
               uint32_t* traceMask = nullptr)
      : FixedPointDecoder(width, height, scale, 2, nullptr, 0, provider, flags, traceMask, "") {
    for (SubbandDescriptor& d : subbands) {
      const int32_t pitch = (d.width + 8 + 31) / 32 * 32;
      m_buffers.emplace_back(static_cast<size_t>(pitch) * (d.height + 8), kUntouched);
      d.setBuffer(pitch, m_buffers.back().data());
    }
  }

  void reconstruct() override { ++reconstructs; }
  void analyze() override { ++analyses; }

  int16_t at(int block, int32_t x, int32_t y) const {
    return subbands[block].coefficients[static_cast<int64_t>(y) * subbands[block].pitch + x];
  }
  void set(int block, int32_t x, int32_t y, int16_t value) {
    subbands[block].coefficients[static_cast<int64_t>(y) * subbands[block].pitch + x] = value;
  }
  // True when every coefficient of the block's region equals `value`.
  bool blockIs(int block, int16_t value) const {
    for (int32_t y = 0; y < subbands[block].height; ++y)
      for (int32_t x = 0; x < subbands[block].width; ++x)
        if (at(block, x, y) != value) return false;
    return true;
  }

  int reconstructs = 0;
  int analyses = 0;

 private:
  std::vector<std::vector<int16_t>> m_buffers;
};
