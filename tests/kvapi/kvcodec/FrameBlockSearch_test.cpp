// Separator search between blocks: several separators, the end mark and the last-pair rule.
#include "kvapi/kvcodec/FrameBlockSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t S = 0xFFFFFFFFu;

TEST(FrameBlockSearch, FindsTheWordAfterASeparator) {
  const struct {
    const char* name;
    std::vector<uint32_t> words;
    int32_t start;
    int32_t expected;
  } cases[] = {
      {"single separator", {0x12345678, S, 0x84001000, 0, 0}, 0, 2},
      {"many separators", {0x12345678, S, S, S, 0x83001000, 0, 0}, 0, 4},
      {"not a kind", {S, 0x86000000, S, 0x85000000, 0, 0}, 0, 3},
      {"end mark", {S, 0xC0000000, S, 0x84000000, 0, 0}, 0, -1},
      {"end mark with low bits", {S, 0xC0000001, S, 0x84000000, 0, 0}, 0, -1},
      {"last pair only when empty block", {0, 0, S, 0x8F000000}, 0, 3},
      {"last pair of another kind", {0, 0, S, 0x84000000}, 0, -1},
      {"start past the pairs", {S, 0x84000000, 0}, 2, -1},
      {"no separator", {1, 2, 3, 4, 5}, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, findNextBlock(c.words.data(), static_cast<int32_t>(c.words.size()), c.start));
  }
}

}  // namespace
