// GapFillers.cpp - the neutral key frames, the temporal frames derived from them, silent MP3.
#include "kvapi/kviofilters/GapFillers.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "kvapi/kvstream/base/InitialFrames.h"
#include "kvapi/kvutils/mp3/JMP3.h"

namespace {

constexpr uint32_t kSeparator = 0xFFFFFFFFu;
// The frame header and the first 41 blocks with their separators: the part every neutral frame
// shares. The last block follows the padding separators.
constexpr uint32_t kSharedWords = 5 + 41 * 2;

template <uint32_t Words, size_t KeyWords>
std::array<uint32_t, Words> temporalFrom(const std::array<uint32_t, KeyWords>& key) {
  static_assert(Words > kSharedWords && KeyWords > kSharedWords);
  std::array<uint32_t, Words> frame{};
  for (uint32_t i = 0; i < kSharedWords; ++i) frame[i] = key[i];
  for (uint32_t i = kSharedWords; i + 1 < Words; ++i) frame[i] = kSeparator;
  frame[Words - 1] = key[KeyWords - 1];
  return frame;
}

GapFiller fillerOf(const uint32_t* words, uint32_t bytes) {
  return GapFiller{reinterpret_cast<const uint8_t*>(words), bytes};
}

}  // namespace

GapFiller keyGapFiller(bool lines525) {
  static_assert(kInitialFrame525Words * 4 == kKeyFiller525Size && kInitialFrame625Words * 4 == kKeyFiller625Size);
  return lines525 ? fillerOf(initialFrame525.data(), kKeyFiller525Size)
                  : fillerOf(initialFrame625.data(), kKeyFiller625Size);
}

GapFiller temporalGapFiller(bool lines525) {
  static const auto frame525 = temporalFrom<kTemporalFiller525Size / 4>(initialFrame525);
  static const auto frame625 = temporalFrom<kTemporalFiller625Size / 4>(initialFrame625);
  return lines525 ? fillerOf(frame525.data(), kTemporalFiller525Size)
                  : fillerOf(frame625.data(), kTemporalFiller625Size);
}

GapFiller silentGapFiller(uint32_t bitrate) {
  const JMP3SilentFrame* silent = JMP3::silentFrame(static_cast<int32_t>(bitrate));
  if (silent == nullptr) return GapFiller{nullptr, 0};
  return GapFiller{silent->frame, static_cast<uint32_t>(silent->length)};
}
