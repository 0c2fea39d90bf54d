// InitialFrames.cpp - the two neutral frames, laid out at compile time.
#include "kvapi/kvstream/base/InitialFrames.h"

#include <array>

namespace {

constexpr uint32_t kSeparator = 0xFFFFFFFFu;
constexpr uint32_t kEmptyBlock = 0x8F000000u;  // block kind 0x8F, bin width 0: an all-zero subband
constexpr uint32_t kBlocks = 42;
constexpr uint32_t kHeaderWords = 5;

template <uint32_t Words>
constexpr std::array<uint32_t, Words> neutralFrame(uint32_t fieldTag) {
  static_assert(Words >= kHeaderWords + 2 * kBlocks - 1);
  std::array<uint32_t, Words> frame{};
  frame[0] = kSeparator;
  frame[1] = fieldTag;  // words 2 to 4 stay 0
  uint32_t at = kHeaderWords;
  for (uint32_t block = 0; block + 1 < kBlocks; ++block) {
    frame[at++] = kEmptyBlock;
    frame[at++] = kSeparator;
  }
  while (at + 1 < Words) frame[at++] = kSeparator;
  frame[at] = kEmptyBlock;  // the last block ends the frame: no separator is counted after it
  return frame;
}

}  // namespace

constinit const std::array<uint32_t, kInitialFrame525Words> initialFrame525 =
    neutralFrame<kInitialFrame525Words>(0x41000000u);
constinit const std::array<uint32_t, kInitialFrame625Words> initialFrame625 =
    neutralFrame<kInitialFrame625Words>(0x40000000u);
