// Yuy2Row_test.cpp - the YUY2 row conversion: known colours from the reference, the SSE2 twin
// against the reference over every (Y, Cb, Cr), and readRow at every start and width.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/ddraw/Pixels.h"
#include "platform/ddraw/Yuy2Row_twins.h"

namespace {

using kvddraw::yuy2Row_scalar;
using kvddraw::yuy2Row_sse2;

TEST(Yuy2Row, ReferenceGivesKnownColours) {
  const struct {
    uint8_t y, cb, cr;
    uint32_t rgb;
  } cases[] = {{16, 128, 128, 0x000000}, {235, 128, 128, 0xFFFFFF}, {126, 128, 128, 0x808080},
               {81, 90, 240, 0xFF0000},  {145, 54, 34, 0x00FF01},   {41, 240, 110, 0x0000FF},
               {0, 0, 0, 0x008700},      {255, 255, 255, 0xFF7DFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.y} << "," << int{c.cb} << "," << int{c.cr});
    // The pixel as the first and as the second of its pair, the other pixel black.
    const uint8_t pairs[] = {c.y, c.cb, 16, c.cr, 16, c.cb, c.y, c.cr};
    uint32_t out[4] = {};
    yuy2Row_scalar(pairs, 2, out);
    EXPECT_EQ(c.rgb, out[0]);
    EXPECT_EQ(c.rgb, out[3]);
    EXPECT_EQ(kvddraw::rgbOfYCbCr(16, c.cb, c.cr), out[1]);
  }
}

// Every (Y, Cb, Cr) as the first and as the second pixel of a pair: the chroma changes from pair
// to pair, and each row's pair k holds Cb = cb + k, Cr = cr + 3k, Y0 = k + Cr, Y1 = Cb - k (mod 256),
// so over the rows every pair position meets every chroma and, with it, every luma.
TEST(Yuy2Row, Sse2MatchesTheReferenceForEveryYCbCr) {
  constexpr int kPairs = 256;
  std::vector<uint8_t> pairs(4 * kPairs);
  std::vector<uint32_t> expected(2 * kPairs), actual(2 * kPairs);
  for (int cb = 0; cb < 256; ++cb)
    for (int cr = 0; cr < 256; ++cr) {
      for (int k = 0; k < kPairs; ++k) {
        const auto pairCb = static_cast<uint8_t>(cb + k), pairCr = static_cast<uint8_t>(cr + 3 * k);
        pairs[4 * k] = static_cast<uint8_t>(k + pairCr);
        pairs[4 * k + 1] = pairCb;
        pairs[4 * k + 2] = static_cast<uint8_t>(pairCb - k);
        pairs[4 * k + 3] = pairCr;
      }
      yuy2Row_scalar(pairs.data(), kPairs, expected.data());
      yuy2Row_sse2(pairs.data(), kPairs, actual.data());
      const auto [want, got] = std::mismatch(expected.begin(), expected.end(), actual.begin());
      ASSERT_TRUE(want == expected.end()) << "cb=" << cb << " cr=" << cr << " pixel=" << (want - expected.begin())
                                          << " want=" << std::hex << *want << " got=" << *got;
    }
}

// readRow converts exactly the pixels asked for, as readPixel gives each, from any column and
// for any width, the SIMD steps' tails and rows shorter than one step included.
TEST(Yuy2Row, ReadRowMatchesReadPixelFromEveryStartForEveryWidth) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_FOURCC;
  format.dwFourCC = kvMakeFourCC('Y', 'U', 'Y', '2');
  constexpr int64_t kWidth = 80;
  constexpr uint32_t kGuard = 0xDEADBEEF;
  std::mt19937 random(7);
  std::vector<uint8_t> row(2 * kWidth);
  for (uint8_t& byte : row) byte = static_cast<uint8_t>(random());
  for (int64_t first : {0, 1, 2, 3, 16, 17})
    for (int64_t count = 0; first + count <= kWidth; ++count) {
      SCOPED_TRACE(testing::Message() << "first=" << first << " count=" << count);
      std::vector<uint32_t> out(static_cast<size_t>(count) + 1, kGuard);
      kvddraw::readRow(format, row.data(), first, count, out.data());
      for (int64_t i = 0; i < count; ++i)
        ASSERT_EQ(kvddraw::readPixel(format, row.data(), first + i), out[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(kGuard, out.back());
    }
}

}  // namespace
