// Plane comparisons: mean absolute difference, mse, psnr, largest difference, differing samples,
// the block error picture and the mean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kvapi/KVKBase/Plane.h"
#include "tests/kvapi/KVKBase/ConverterFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using PlanePtr = std::unique_ptr<Plane>;

// Fills pairs of small planes with known differences and checks the figures that the comparison
// methods return for them. The four numbers after the other plane give the start and end of an
// area, and zero ends stand for the plane's full extent. Block errors are additionally drawn into
// a picture plane and can be handed back as raw sums. Refused formats are recognised by their
// return value and, for the squared-error methods, by a captured log line.
PlanePtr plane(uint32_t format, uint32_t w, uint32_t h, uint8_t fill = 0) {
  PlanePtr p(Plane::allocConstruct(format, w, h, 0));
  p->fill(fill);
  return p;
}

TEST(PlaneCompare, IdenticalAndOffsetPlanes) {
  PlanePtr a = plane(10, 24, 6, 50), b = plane(10, 24, 6, 50), c = plane(10, 24, 6, 60);
  EXPECT_EQ(0.0, a->mse(*b, 0, 0, 0, 0));
  // Equal planes would need a division by zero, so a fixed 1e10 is expected.
  EXPECT_EQ(1e10, a->psnr(*b, 0, 0, 0, 0));
  EXPECT_EQ(0, a->maxDifference(*b, 0, 0, 0, 0));
  EXPECT_EQ(0u, a->countDifferences(*b, 24, 6));
  EXPECT_EQ(100.0, a->mse(*c, 0, 0, 0, 0));
  // 10 * log10(255 * 255 / 100) = 28.13.
  EXPECT_NEAR(28.13, a->psnr(*c, 0, 0, 0, 0), 0.005);
  EXPECT_EQ(10.0, a->meanAbsoluteDifference(*c, 0, 0, 0, 0));
  // The result keeps its sign, this plane minus the other: 50 - 60 = -10.
  EXPECT_EQ(-10, a->maxDifference(*c, 0, 0, 0, 0));
  // A requested size beyond the plane is cut to it: 24 * 6 = 144 samples.
  EXPECT_EQ(144u, a->countDifferences(*c, 100, 100));
  EXPECT_EQ(50.0, a->mean());
}

TEST(PlaneCompare, WidthRoundedToEightExceptForTheLargestDifference) {
  PlanePtr a = plane(10, 20, 4, 0), b = plane(10, 20, 4, 0);
  // Differences go only into columns 16 to 19. A width of 20 is rounded down to 16 by the
  // averaging methods, so they miss these columns, while the largest difference still finds them.
  for (int y = 0; y < 4; ++y)
    for (int x = 16; x < 20; ++x) b->getRow(y)[x] = 5;
  EXPECT_EQ(0.0, a->meanAbsoluteDifference(*b, 0, 0, 0, 0));
  EXPECT_EQ(0.0, a->mse(*b, 0, 0, 0, 0));
  EXPECT_EQ(-5, a->maxDifference(*b, 0, 0, 0, 0));
  // The area from (4, 1) to (12, 3): 8 columns, 2 rows.
  b->getRow(1)[4] = 8;
  // One difference of 8 over 8 * 2 samples gives 0.5. Moving the area one column right leaves
  // column 4 out, and the result drops to 0.
  EXPECT_EQ(0.5, a->meanAbsoluteDifference(*b, 4, 1, 12, 3));
  EXPECT_EQ(0.0, a->meanAbsoluteDifference(*b, 5, 1, 13, 3));
  // An area starting past the planes compares nothing.
  EXPECT_EQ(0.0, a->mse(*b, 30, 0, 0, 0));
  EXPECT_EQ(0, a->maxDifference(*b, 0, 9, 0, 0));
}

TEST(PlaneCompare, MeanAbsoluteDifferenceKernelMatchesLoop) {
  std::mt19937 rng(5103);
  for (uint32_t w : {8u, 20u, 37u, 64u, 101u})
    for (uint32_t h : {1u, 3u, 17u})
      for (int x0 : {0, 3}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " from x0=" << x0);
        // Different widths give the two planes different pitches.
        PlanePtr a = plane(10, w, h), b = plane(10, w + 40, h + 2);
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x) {
            a->getRow(int(y))[x] = static_cast<uint8_t>(rng());
            b->getRow(int(y))[x] = static_cast<uint8_t>(rng());
          }
        double simd, loop;
        {
          // Each switch has its own block, so the first is gone before the second is made.
          kvtest::SimdSwitch on(true);
          simd = a->meanAbsoluteDifference(*b, x0, 0, 0, 0);
        }
        {
          kvtest::SimdSwitch off(false);
          loop = a->meanAbsoluteDifference(*b, x0, 0, 0, 0);
        }
        // Exact equality is intended, as both paths have to reach the same integer sum before
        // dividing.
        EXPECT_EQ(loop, simd);
      }
  // Largest differences everywhere.
  PlanePtr black = plane(10, 64, 16, 0), white = plane(10, 64, 16, 255);
  kvtest::SimdSwitch on(true);
  // The sum is 64 * 16 * 255 = 261120, too large for a 16-bit accumulator.
  EXPECT_EQ(255.0, black->meanAbsoluteDifference(*white, 0, 0, 0, 0));
}

TEST(PlaneCompare, LargestDifferenceFirstAmongEquals) {
  for (bool negativeFirst : {true, false}) {
    PlanePtr a = plane(10, 8, 2, 100), b = plane(10, 8, 2, 100);
    // Both differences have size 7 and opposite signs. The expected winner is in row 0 although
    // the other one has the smaller column, so the scan must go row by row and replace its find
    // only on a strictly larger value.
    b->getRow(0)[6] = negativeFirst ? 107 : 93;
    b->getRow(1)[1] = negativeFirst ? 93 : 107;
    EXPECT_EQ(negativeFirst ? -7 : 7, a->maxDifference(*b, 0, 0, 0, 0));
  }
}

TEST(PlaneCompare, MseCases) {
  PlanePtr yuyA = plane(5, 8, 2, 0), yuyB = plane(5, 8, 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) yuyB->getRow(y)[2 * x] = 3;
  // Sixteen luma samples differ by 3, a sum of 144. The expected 6 is 144 / 24, a divisor of one
  // and a half per pixel.
  EXPECT_DOUBLE_EQ(6.0, yuyA->mse(*yuyB, 0, 0, 0, 0));

  PlanePtr bytes = plane(10, 8, 1, 10), words = plane(16, 8, 1, 0), words2 = plane(16, 8, 1, 0);
  const int16_t w[8] = {-10, 10, 10, 10, 10, 10, 10, 10};
  std::memcpy(words->getRow(0), w, 16);
  // Only the first sample differs: 10 - (-10) = 20, squared 400.
  EXPECT_DOUBLE_EQ(400.0 / 8, bytes->mse(*words, 0, 0, 0, 0));
  EXPECT_DOUBLE_EQ((100.0 + 7 * 100.0) / 8, words->mse(*words2, 0, 0, 0, 0));
  EXPECT_DOUBLE_EQ(10.0, words->meanAbsoluteDifference(*words2, 0, 0, 0, 0));

  PlanePtr floats = plane(41, 8, 1, 0);
  const float f[8] = {1.5f, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(floats->getRow(0), f, sizeof f);
  // The squared sum is cut to an integer before the division: 132.25 + 700 becomes 832, and 832 /
  // 8 = 104.
  EXPECT_DOUBLE_EQ(double(static_cast<int32_t>(11.5 * 11.5 + 7 * 100.0)) / 8, floats->mse(*words, 0, 0, 0, 0));

  PlanePtr bgr = plane(0, 8, 1);
  ScopedLogCapture capture;
  EXPECT_EQ(-1.0, bgr->mse(*bytes, 0, 0, 0, 0));
  // A refused comparison yields the same 1e10 as equal planes; the log line tells the two apart.
  EXPECT_EQ(1e10, bgr->psnr(*bytes, 0, 0, 0, 0));
  EXPECT_EQ(2u, capture->linesContaining("Uncompatible Planes for MSE computation").size());
  EXPECT_EQ(0.0, bgr->meanAbsoluteDifference(*bytes, 0, 0, 0, 0));
}

TEST(PlaneCompare, MseDistributionDrawsLogRatios) {
  // Twelve blocks in one block row: one with error 121, eleven with 1; mean 132 / 12 = 11.
  PlanePtr a = plane(10, 48, 4), b = plane(10, 48, 4), picture = plane(10, 12, 2, 1);
  b->getRow(0)[0] = 11;
  // Each error sits inside its own 4 x 4 block, away from the block's first row and column.
  for (int j = 1; j < 12; ++j) b->getRow(2)[4 * j + 1] = 1;
  PlanePtr sums(Plane::allocConstruct(18, 12, 1, 48));
  EXPECT_DOUBLE_EQ(132.0 / (48 * 4), a->mseDistribution(*b, *picture, sums.get()));
  uint32_t first;
  std::memcpy(&first, sums->getRow(0), 4);
  EXPECT_EQ(121u, first);
  // Around a middle grey of 128, a block at 11 times the mean is drawn 20 brighter and one at an
  // eleventh of it 20 darker. One block row fills two picture rows here.
  EXPECT_EQ(148, picture->getRow(0)[0]);
  EXPECT_EQ(148, picture->getRow(1)[0]);
  EXPECT_EQ(108, picture->getRow(1)[5]);

  // A block of error 200 beside one of 0: mean 100, drawn 128 and 8.
  PlanePtr c = plane(10, 8, 4), d = plane(10, 8, 4), two = plane(10, 2, 2);
  // Opposite corners of the first block: 100 + 100 = 200. The empty second block has no logarithm
  // and gets the fixed value 8. A ratio of 2 still draws as 128, so small deviations do not show.
  d->getRow(0)[0] = 10;
  d->getRow(3)[3] = 10;
  EXPECT_DOUBLE_EQ(200.0 / 32, c->mseDistribution(*d, *two, nullptr));
  EXPECT_EQ(128, two->getRow(0)[0]);
  EXPECT_EQ(8, two->getRow(1)[1]);

  PlanePtr flat = plane(10, 16, 8, 5), flat2 = plane(10, 16, 8, 9), flatPicture = plane(10, 4, 4, 1);
  flat->mseDistribution(*flat2, *flatPicture, nullptr);
  // Every block has error 16 * 16 = 256, which equals the mean, so the whole picture turns 128.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(128, flatPicture->getRow(y)[x]);

  PlanePtr words = plane(16, 16, 8);
  ScopedLogCapture capture;
  EXPECT_EQ(-1.0, words->mseDistribution(*words, *flatPicture, nullptr));
  EXPECT_EQ(1u, capture->linesContaining("Unable to compute MSE distribution planes").size());
}

TEST(PlaneCompare, CountDifferencesAndMean) {
  PlanePtr a = plane(16, 6, 3), b = plane(16, 6, 3);
  b->getRow(2)[11] = 1;  // high byte of the last sample
  b->getRow(0)[0] = 1;
  // Samples are counted, not bytes, and a change in the high byte alone is enough. A width of 5
  // leaves out the last sample.
  EXPECT_EQ(2u, a->countDifferences(*b, 6, 3));
  EXPECT_EQ(1u, a->countDifferences(*b, 5, 3));
  // This format is not counted at all: the result is 0 although the fills differ.
  EXPECT_EQ(0u, plane(0, 6, 3)->countDifferences(*plane(0, 6, 3, 1), 6, 3));
  PlanePtr m = plane(10, 2, 2);
  const uint8_t v[2] = {1, 2};
  std::memcpy(m->getRow(0), v, 2);
  EXPECT_EQ(0.75, m->mean());
  // An empty plane gives 0 instead of dividing by zero.
  EXPECT_EQ(0.0, plane(10, 0, 3)->mean());
}

}  // namespace
