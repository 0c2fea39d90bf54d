// Frame geometry: level sizes, the block table tiling each plane, skip lists and fixed blocks.
#include "kvapi/kvcodec/SubbandLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kvapi/kvcodec/EmptySubbandBlock.h"
#include "kvapi/kvcodec/FrameFormat.h"
#include "kvapi/kvcodec/ScaleSkipList.h"
#include "kvapi/kvcodec/entropy/VlcDecode.h"

namespace {

// Checks the geometry that frame blocks rest on: computeLevelSizes() halves the picture level by
// level, and layoutSubbands() turns those sizes into a rectangle, plane and place for each block.
// The other tests check tables against that layout: block kinds, the lists of blocks a scale can
// leave out, and the fixed blocks that code an all-zero subband. The last one checks how a
// descriptor word packs kind and bin width.
TEST(SubbandLayout, PalLevelSizes) {
  const LevelSizes s = computeLevelSizes(720, 576);
  const int32_t W[7] = {720, 360, 180, 90, 45, 23, 12};
  // W rounds up and w rounds down, so that the two halves add up to the level before: 45 = 23 + 22
  // and 23 = 12 + 11. H[0] is the line count of one field, and an odd last picture line is
  // dropped, as 577 shows.
  const int32_t w[7] = {0, 360, 180, 90, 45, 22, 11};
  const int32_t H[5] = {288, 144, 72, 36, 18};
  const int32_t h[5] = {0, 144, 72, 36, 18};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(W[k], s.W[k]) << k;
  for (int k = 1; k < 7; ++k) EXPECT_EQ(w[k], s.w[k]) << k;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(H[k], s.H[k]) << k;
  for (int k = 1; k < 5; ++k) EXPECT_EQ(h[k], s.h[k]) << k;
  EXPECT_EQ(288, computeLevelSizes(720, 577).H[0]);
}

// The subbands of each plane cover it exactly once, and the places are a permutation of 0..41.
TEST(SubbandLayout, BlocksTileEveryPlane) {
  for (auto [width, height] : {std::pair{720, 576}, std::pair{352, 288}, std::pair{719, 483}, std::pair{640, 486}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const LevelSizes sizes = computeLevelSizes(width, height);
    SubbandDescriptor subbands[kFrameBlockCount];
    layoutSubbands(sizes, subbands);
    std::set<int> places;
    for (int plane = 1; plane <= 3; ++plane) {
      // Chroma planes have half the luma width, rounded up, but the same number of lines.
      const int planeWidth = plane == 1 ? sizes.W[0] : sizes.W[1];
      std::vector<int> cover(static_cast<size_t>(planeWidth) * sizes.H[0], 0);
      for (const SubbandDescriptor& d : subbands) {
        if (d.plane != plane) continue;
        places.insert(d.place);
        for (int y = d.y; y < d.y + d.height; ++y)
          for (int x = d.x; x < d.x + d.width; ++x) ++cover[static_cast<size_t>(y) * planeWidth + x];
      }
      // A 0 would be a gap between subbands and a 2 an overlap. The odd sizes such as 719 x 483
      // are where uneven halves could cause either.
      for (int c : cover) ASSERT_EQ(1, c) << "plane " << plane;
    }
    // 42 distinct places with lowest 0 and highest 41 leave no number out.
    EXPECT_EQ(42u, places.size());
    EXPECT_EQ(0, *places.begin());
    EXPECT_EQ(41, *places.rbegin());
  }
}

TEST(SubbandLayout, KindsFollowPlaneAndPlace) {
  for (int n = 0; n < kFrameBlockCount; ++n) {
    SCOPED_TRACE(n);
    const bool luma = blockPlane(n) == 1;
    // Detail-coded: luma through level 3 (places 0..18), chroma through level 4 (places 1..29).
    const bool fine = blockPlace(n) <= (luma ? 18 : 29);
    const uint32_t expected =
        luma ? (fine ? kBlockDetailLuma : kBlockLowLuma) : (fine ? kBlockDetailChroma : kBlockLowChroma);
    EXPECT_EQ(expected, packedBlockKind(n));
  }
}

TEST(ScaleSkipList, RowsAscendAndKeepTheNeededBlocks) {
  // Scale 0 needs every block. Scale 1 drops 3 and each further scale 9 more, so at scale 5 only 3
  // of the 42 are left, which are blocks 27, 29 and 31.
  const int counts[kMaxScale + 1] = {0, 3, 12, 21, 30, 39};
  for (int scale = 0; scale <= kMaxScale; ++scale) {
    SCOPED_TRACE(scale);
    const int32_t* list = blocksNotNeeded(scale);
    int n = 0;
    // The list has no stored length; -1 ends it.
    for (; list[n] != -1; ++n) {
      if (n > 0) {
        EXPECT_LT(list[n - 1], list[n]);
      }
    }
    EXPECT_EQ(counts[scale], n);
    for (int k = 0; k < n; ++k) EXPECT_TRUE(list[k] != 27 && list[k] != 29 && list[k] != 31);
  }
}

// Each fixed block codes its subband of a 720 x 576 picture as zeros and fills it exactly.
TEST(EmptySubbandBlock, DecodesToAFullZeroSubband) {
  SubbandDescriptor subbands[kFrameBlockCount];
  layoutSubbands(computeLevelSizes(720, 576), subbands);
  for (int n = 0; n < kFrameBlockCount; ++n) {
    SCOPED_TRACE(n);
    const SubbandDescriptor& d = subbands[n];
    const EmptySubbandBlock fixed = emptySubbandBlock(d.place);
    std::vector<uint32_t> words(fixed.words, fixed.words + fixed.count);
    words.push_back(kFrameSeparator);
    words.push_back(kFrameSeparator);
    EXPECT_EQ(packedBlockKind(n), blockKind(words[0]));
    EXPECT_EQ(0, blockBinWidth(words[0]));
    // Filled with 7 so that a sample the decoder leaves unwritten fails the zero check.
    std::vector<int16_t> plane(static_cast<size_t>(d.width) * d.height, 7);
    const VlcBlockDecoder decode = blockKind(words[0]) == kBlockDetailLuma     ? vlcDecodeDetailA
                                   : blockKind(words[0]) == kBlockDetailChroma ? vlcDecodeDetailB
                                                                               : vlcDecodeLowpass;
    int32_t consumed = -1;
    const uint32_t* end = decode(words.data(), 24, plane.data(), &consumed, d.width, d.height, 0, 0);
    EXPECT_EQ(d.width * d.height, consumed);
    // The decoder has to stop inside the block's own words, before the separators added above.
    EXPECT_LT(end - words.data(), fixed.count);
    for (int16_t c : plane) ASSERT_EQ(0, c);
  }
}

TEST(FrameFormat, DescriptorFields) {
  // The kind is the top byte and the bin width a signed 16-bit number in bits 8 to 23: 0x8000
  // reads as -32768 and 0xFFFF as -1. Kind 0x84 with 842 (0x034A) packs to 0x84034A00.
  EXPECT_EQ(-32768, blockBinWidth(0x84800000u));
  EXPECT_EQ(-1, blockBinWidth(0x83FFFF00u));
  EXPECT_EQ(842, blockBinWidth(makeBlockDescriptor(0x84, 842)));
  EXPECT_EQ(0x84800000u, makeBlockDescriptor(0x84, -32768));
  for (uint32_t kind = 0; kind < 256; ++kind)
    EXPECT_EQ((kind >= 0x81 && kind <= 0x85) || kind == 0x8F, isBlockKind(kind)) << kind;
}

}  // namespace
