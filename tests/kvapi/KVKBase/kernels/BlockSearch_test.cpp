// Block-matching searches: a shifted copy is found at its shift with SAD 0, tie and best rules,
// half-sample refinement in both forms.
#include "kvapi/KVKBase/kernels/BlockSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

constexpr int32_t kStride = 48;

std::vector<uint8_t> randomPicture(unsigned seed, size_t size = kStride * 48) {
  std::vector<uint8_t> p(size);
  std::mt19937 rng(seed);
  for (auto& v : p) v = static_cast<uint8_t>(rng());
  return p;
}

// An 8x8 block copied from (x, y) of picture into its own rows of the same stride.
std::vector<uint8_t> blockAt(const std::vector<uint8_t>& picture, int x, int y) {
  std::vector<uint8_t> block(kStride * 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) block[r * kStride + c] = picture[(y + r) * kStride + x + c];
  return block;
}

using Search = uint32_t (*)(uint32_t, const uint8_t*, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t*,
                            uint32_t*, int32_t);

TEST(BlockSearch, LineSearchesFindAShiftedCopy) {
  const auto picture = randomPicture(5);
  const auto block = blockAt(picture, 13, 21);
  for (Search fn : {searchVertical8x8, searchVertical8x8Stepped, searchVertical8x8Running}) {
    uint32_t x = 99, y = 99;
    EXPECT_EQ(0u, fn(~0u, picture.data(), block.data(), 13, 2, 30, &x, &y, kStride));
    EXPECT_EQ(13u, x);
    EXPECT_EQ(21u, y);
  }
  // Horizontal: reference points at column `first` of row 21.
  for (Search fn : {searchHorizontal8x8, searchHorizontal8x8Preloaded, searchHorizontal8x8Rows0124}) {
    uint32_t x = 99, y = 99;
    EXPECT_EQ(0u, fn(~0u, picture.data() + 21 * kStride + 4, block.data(), 21, 4, 30, &x, &y, kStride));
    EXPECT_EQ(13u, x);
    EXPECT_EQ(21u, y);
  }
  uint32_t x = 99, y = 99;
  std::vector<uint8_t> tight(64);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) tight[r * 8 + c] = block[r * kStride + c];
  EXPECT_EQ(0u, searchHorizontal8x8TwoStrides(~0u, picture.data() + 21 * kStride, tight.data(), 21, 0, 30, &x, &y,
                                              kStride, 8));
  EXPECT_EQ(13u, x);
}

TEST(BlockSearch, TiesAndIncomingBest) {
  const std::vector<uint8_t> flat(kStride * 48, 7), block(kStride * 8, 9);
  uint32_t x = 99, y = 99;
  // Every candidate scores 128: the first one wins, an equal incoming best keeps the outputs.
  EXPECT_EQ(128u, searchVertical8x8(~0u, flat.data(), block.data(), 3, 5, 20, &x, &y, kStride));
  EXPECT_EQ(5u, y);
  x = y = 99;
  EXPECT_EQ(128u, searchHorizontal8x8(128, flat.data(), block.data(), 4, 0, 20, &x, &y, kStride));
  EXPECT_EQ(99u, x);
  EXPECT_EQ(77u, searchVertical8x8(77, flat.data(), block.data(), 3, 9, 9, &x, &y, kStride));
  EXPECT_EQ(99u, y);
}

TEST(BlockSearch, UpsampledRefinement) {
  // Whole samples 200 at even positions, odd bytes random: the SAD sees the even bytes only.
  auto plane = randomPicture(6, 4 * kStride * 20);
  for (size_t r = 0; r < 40; r += 2)
    for (size_t c = 0; c < 2 * kStride; c += 2) plane[r * 2 * kStride + c] = 200;
  const std::vector<uint8_t> block(kStride * 8, 100);
  const uint8_t* centre = plane.data() + 4 * 2 * kStride + 4;
  EXPECT_EQ(6400u, sadBlock8x8Upsampled(block.data(), centre, kStride));
  // No neighbour below the centre's best: the centre's offsets and best come back.
  EXPECT_EQ((1u << 30) + (1u << 28) + 5u, searchHalfSampleUpsampled8x8(block.data(), centre, kStride, 5));
  // A block equal to the half-sample values right of the centre is found at (+1, 0).
  std::vector<uint8_t> right(kStride * 8);
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 8; ++i) right[k * kStride + i] = centre[k * 4 * kStride + 2 * i + 1];
  EXPECT_EQ((2u << 30) + (1u << 28), searchHalfSampleUpsampled8x8(right.data(), centre, kStride, 1000));
}

TEST(BlockSearch, InterpolatedRefinement) {
  const std::vector<uint8_t> flat(kStride * 10, 77), same(kStride * 8, 77);
  int32_t dx = 5, dy = 5;
  EXPECT_EQ(0u, searchHalfSample8x8(flat.data(), same.data(), kStride, &dx, &dy));
  EXPECT_EQ(-1, dx);
  EXPECT_EQ(-1, dy);
  // The diagonal below-right of a random area, built by hand, is found with SAD 0.
  const auto area = randomPicture(7, kStride * 10);
  std::vector<uint8_t> block(kStride * 8);
  auto a = [&](int r, int c) { return area[r * kStride + c]; };
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 8; ++i)
      block[k * kStride + i] =
          static_cast<uint8_t>((a(k + 1, i + 1) + a(k + 1, i + 2) + a(k + 2, i + 1) + a(k + 2, i + 2) + 2) >> 2);
  EXPECT_EQ(0u, searchHalfSample8x8(area.data(), block.data(), kStride, &dx, &dy));
  EXPECT_EQ(1, dx);
  EXPECT_EQ(1, dy);
  // Truncating horizontal half of 1 and 2 is 1; rounding diagonal of 1, 2, 2, 2 is 2.
  std::vector<uint8_t> small(kStride * 10, 2);
  small[1 * kStride + 0] = 1;
  std::vector<uint8_t> target(kStride * 8, 2);
  target[0] = 1;  // h(1, 0) = (1 + 2) >> 1 = 1 is the (-1, 0) candidate's first sample
  EXPECT_EQ(0u, searchHalfSample8x8(small.data(), target.data(), kStride, &dx, &dy));
  EXPECT_EQ(-1, dx);
  EXPECT_EQ(0, dy);
}

}  // namespace
