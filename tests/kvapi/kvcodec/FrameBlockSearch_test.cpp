// Separator search between blocks: several separators, the end mark and the last-pair rule.
#include "kvapi/kvcodec/FrameBlockSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks findNextBlock(), which returns the index of the block word after a separator, or -1. A
// table of small frames fixes the rules by hand; then random frames compare it with plainSearch(),
// which states the same rules as a simple loop.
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

// The search, word by word.
int32_t plainSearch(const std::vector<uint32_t>& w, int32_t length, int32_t start) {
  // Stops before the last pair, which has a stricter rule: {0, 0, S, 0x84000000} gives -1 although
  // 0x84 is accepted anywhere earlier.
  for (int32_t s = start; s < length - 2; ++s)
    if (w[s] == S) {
      const uint32_t kind = w[s + 1] >> 24;
      if ((kind >= 0x81 && kind <= 0x85) || kind == 0x8F) return s + 1;
      if (kind == 0xC0) return -1;
    }
  // The start test also protects the index: at length 1, length - 2 is -1 and no start from 0 up
  // passes.
  return start <= length - 2 && w[length - 2] == S && w[length - 1] == 0x8F000000u ? length - 1 : -1;
}

// Separators and pairs anywhere in frames of any length, searched from every start, each frame in
// a buffer of exactly its length (checked under AddressSanitizer).
TEST(FrameBlockSearch, MatchesTheWordByWordSearch) {
  // A fixed seed repeats the same frames on every run, so a reported trial number can be
  // reproduced.
  uint32_t state = 11;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  const uint32_t seconds[] = {0x84001000u, 0x81000000u, 0x8F000000u, 0xC0000000u, 0x86000000u, 0x12345678u};
  for (int trial = 0; trial < 400; ++trial) {
    const int32_t length = 1 + static_cast<int32_t>(next() % 40);
    std::vector<uint32_t> words(static_cast<size_t>(length));
    // Separators and block words are made frequent because purely random words would hardly ever
    // form a pair.
    for (uint32_t& w : words) w = next() % 5 == 0 ? S : next() % 3 == 0 ? seconds[next() % 6] : next();
    // Includes start == length, where there is nothing left to search.
    for (int32_t start = 0; start <= length; ++start)
      ASSERT_EQ(plainSearch(words, length, start), findNextBlock(words.data(), length, start))
          << "trial " << trial << " start " << start;
  }
}

}  // namespace
