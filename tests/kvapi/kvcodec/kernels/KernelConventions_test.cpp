// The shared plane layout and factor arithmetic of every wavelet kernel.
#include "kvapi/kvcodec/kernels/KernelConventions.h"

#include <gtest/gtest.h>

namespace kvkernels {
namespace {

TEST(KernelConventions, PitchIsTheSmallestMultipleOf32AtLeastWidthPlus8) {
  const struct {
    uint32_t w, pitch;
  } cases[] = {{1, 32}, {24, 32}, {25, 64}, {56, 64}, {57, 96}, {352, 384}, {720, 736}};
  for (const auto& c : cases) EXPECT_EQ(c.pitch, PlanePitch(c.w)) << c.w;
  EXPECT_EQ(736u * 296u, PlaneSamples(736, 288));
  EXPECT_EQ(4 * 736 + 4, NominalOffset(736, 0, 0));
  EXPECT_EQ(6 * 736 + 4 + 5, NominalOffset(736, 5, 2));
}

TEST(KernelConventions, SignCorrectedFactorMovesNegativeQuotientsTowardsZero) {
  // k = 2: a factor of 4096 is a gain of 1/4.
  const struct {
    int16_t s, result;
  } cases[] = {{3, 0}, {-3, 0}, {4, 1}, {-4, 0}, {5, 1}, {-5, -1}, {100, 25}, {-100, -24}};
  for (const auto& c : cases) EXPECT_EQ(c.result, ScaleSignCorrected(c.s, 4096, 2)) << c.s;
  for (int16_t s : {int16_t{-32768}, int16_t{-1}, int16_t{0}, int16_t{32767}})
    EXPECT_EQ(0, ScaleSignCorrected(s, 0, 2)) << s;
  // Only the low 16 bits count, and bits shifted out of the 16-bit multiplier are lost:
  // 0x14000 -> 0x4000 << 2 = 0 (mod 2^16); 8192 << 2 = 32768 is negative.
  EXPECT_EQ(0, ScaleSignCorrected(1000, 0x14000, 2));
  EXPECT_EQ(-999, ScaleSignCorrected(2000, 8192, 2));  // floor(2000 * -32768 / 65536) + 1
}

TEST(KernelConventions, HalvingRoundsAndKeepsTheSign) {
  const struct {
    int16_t product, halved;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {-1, 0}, {-2, -1}, {-3, -1}, {32767, -16384}};
  for (const auto& c : cases) EXPECT_EQ(c.halved, HalvedRounded(c.product)) << c.product;
}

TEST(KernelConventions, FilterProductsFloorAfterTheWrappingPreShift) {
  EXPECT_EQ(1784, FilterProduct(1600, 18270, kSynthesisPreShift));  // floor(6400 * 18270 / 65536)
  EXPECT_EQ(-185, PairProduct(1600, 1600, -943, kSynthesisPreShift));
  EXPECT_EQ(-1, FilterProduct(-1, 100, kAnalysisPreShift));  // floors towards minus infinity
  // 8192 << 2 wraps to -32768 within 16 bits; a pair sum wraps before the shift.
  EXPECT_EQ(-9135, FilterProduct(8192, 18270, kSynthesisPreShift));
  EXPECT_EQ(FilterProduct(-16000, 18270, kSynthesisPreShift), PairProduct(20000, 29536, 18270, kSynthesisPreShift));
}

}  // namespace
}  // namespace kvkernels
