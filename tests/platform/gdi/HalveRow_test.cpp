// HalveRow_test.cpp - the halved row: the reference on a known row, and the SSE2 twin against the
// reference at every count.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gdi/HalveRow_twins.h"

namespace {

TEST(HalveRow, ReferenceTakesEveryOtherPixelMasked) {
  const std::vector<uint32_t> row = {0xFF000001, 0x00000002, 0x80000003, 0x00000004, 0x12000005};
  std::vector<uint32_t> out(3);
  kvgdi::halveRow_scalar(row.data(), 3, ~0u, out.data());
  EXPECT_EQ((std::vector<uint32_t>{0xFF000001, 0x80000003, 0x12000005}), out);
  kvgdi::halveRow_scalar(row.data(), 3, 0x00FFFFFF, out.data());
  EXPECT_EQ((std::vector<uint32_t>{1, 3, 5}), out);
}

// The twin writes exactly `count` pixels, as the reference does, from a source that ends at the
// last pixel it takes (a sanitised build catches a read past it), whatever the count.
TEST(HalveRow, Sse2MatchesTheReferenceAtEveryCount) {
  constexpr uint32_t kGuard = 0xDEADBEEF;
  std::mt19937 random(11);
  for (size_t count = 0; count <= 70; ++count)
    for (const uint32_t keep : {~0u, 0x00FFFFFFu}) {
      SCOPED_TRACE(testing::Message() << "count=" << count << " keep=" << std::hex << keep);
      std::vector<uint32_t> in(count == 0 ? 0 : 2 * count - 1);
      for (uint32_t& pixel : in) pixel = static_cast<uint32_t>(random());
      std::vector<uint32_t> expected(count + 1, kGuard), actual(expected);
      kvgdi::halveRow_scalar(in.data(), count, keep, expected.data());
      kvgdi::halveRow_sse2(in.data(), count, keep, actual.data());
      ASSERT_EQ(expected, actual);
    }
}

}  // namespace
