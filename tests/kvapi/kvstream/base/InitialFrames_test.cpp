// Tests of the two neutral frames: sizes, field tags, and that a reader of the wavelet format finds
// exactly 42 empty blocks in each.
#include "kvapi/kvstream/base/InitialFrames.h"

#include <gtest/gtest.h>

#include <span>

namespace {

// Block descriptors as the format's reader finds them: the first at word 5, each next one after a
// separator; the last two words count only as separator and empty block.
std::vector<uint32_t> descriptors(std::span<const uint32_t> frame) {
  std::vector<uint32_t> found{frame[5]};
  for (size_t i = 6; i + 1 < frame.size(); ++i) {
    const uint32_t kind = frame[i + 1] >> 24;
    const bool lastPair = i + 2 == frame.size();
    if (frame[i] != 0xFFFFFFFFu || frame[i + 1] == 0xFFFFFFFFu) continue;
    if (lastPair ? frame[i + 1] == 0x8F000000u : (kind >= 0x81 && kind <= 0x85) || kind == 0x8F || kind == 0xC0)
      found.push_back(frame[++i]);
  }
  return found;
}

TEST(InitialFrames, AreNeutralKeyFramesOfTheirFixedSizes) {
  const struct {
    std::span<const uint32_t> frame;
    size_t words;
    uint32_t tag;
  } cases[] = {{initialFrame525, 452, 0x41000000u}, {initialFrame625, 492, 0x40000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    ASSERT_EQ(c.words, c.frame.size());
    EXPECT_EQ(0xFFFFFFFFu, c.frame[0]);
    EXPECT_EQ(c.tag, c.frame[1]);
    EXPECT_EQ(0u, c.frame[2] | c.frame[3] | c.frame[4]);
    const std::vector<uint32_t> blocks = descriptors(c.frame);
    EXPECT_EQ(42u, blocks.size());
    for (uint32_t descriptor : blocks) EXPECT_EQ(0x8F000000u, descriptor) << "an all-zero subband";
  }
}

}  // namespace
