/*
 * Checks multiplyShift32, the product of two 64-bit values shifted right by 32, against the same
 * calculation done in 128 bits.
 */
#include "kvapi/kvutils/core/FixedPoint.h"

#include <gtest/gtest.h>

namespace {

// Widening one operand before multiplying keeps the high half: 0x1FFFFFFFF squared needs 66 bits.
uint64_t reference(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) >> 32);
}

TEST(FixedPoint, MultiplyShift32IsExactWhereThe64BitProductOverflows) {
  // The exact factor is 4294967.296, and the division drops the fraction, so 1000000000 ticks give
  // 999999, not 1000000.
  constexpr uint64_t kNanosecondFactor = (uint64_t{1000000} << 32) / 1000000000;  // 4294967
  const struct {
    uint64_t a, b;
  } cases[] = {
      {0, kNanosecondFactor},
      {1000000000, kNanosecondFactor},
      {uint64_t{5} * 24 * 3600 * 1000000000, kNanosecondFactor},  // a counter five days after boot
      {INT64_MAX, kNanosecondFactor},
      {0xFFFFFFFFu, 0xFFFFFFFFu},
      {0x1FFFFFFFFu, 0x1FFFFFFFFu},
      {uint64_t{1} << 32, uint64_t{1000000} << 32},  // a 1 Hz counter: one tick is 10^6 us
      {0x123456789ABCDEFu, 0xFEDCBA98u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " * " << c.b);
    EXPECT_EQ(reference(c.a, c.b), multiplyShift32(c.a, c.b));
  }
}

}  // namespace
