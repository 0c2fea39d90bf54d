// Tests of the feeds of the simulated boards: the default frame and an installed frame source.
#include "platform/boards/board_feeds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the bytes out instead of casting the pointer, since a byte buffer promises no alignment
// for 32-bit reads. The index counts words, so word 5 starts at byte 20.
uint32_t wordAt(const std::vector<uint8_t>& frame, size_t i) {
  uint32_t w;
  std::memcpy(&w, frame.data() + 4 * i, 4);
  return w;
}

TEST(BoardFeeds, DefaultFrameIsAHeaderAnd42EmptyBlocksUntilASourceIsInstalled) {
  const std::vector<uint8_t> frame = kvboards::boardFrame(1, 720, 288);
  // Five header words and 42 blocks of two words: (5 + 84) * 4 = 356 bytes.
  ASSERT_EQ(size_t{(5 + 84) * 4}, frame.size());
  EXPECT_EQ(0xFFFFFFFFu, wordAt(frame, 0));
  EXPECT_EQ(0x41000000u, wordAt(frame, 1)) << "odd frames are second fields";
  for (size_t block = 0; block < 42; ++block) {
    EXPECT_EQ(0x8F000000u, wordAt(frame, 5 + 2 * block));
    EXPECT_EQ(0xFFFFFFFFu, wordAt(frame, 6 + 2 * block));
  }
  kvboards::setBoardFrameSource([](uint64_t n, uint32_t w, uint32_t h) {
    return std::vector<uint8_t>{static_cast<uint8_t>(n), static_cast<uint8_t>(w), static_cast<uint8_t>(h)};
  });
  EXPECT_EQ((std::vector<uint8_t>{7, 200, 100}), kvboards::boardFrame(7, 200, 100));
  // The installed source outlives the call that set it, so a null one restores the default frame
  // for whatever runs next.
  kvboards::setBoardFrameSource(nullptr);
  EXPECT_EQ(0x40000000u, wordAt(kvboards::boardFrame(2, 720, 288), 1)) << "the default is back";
}

}  // namespace
