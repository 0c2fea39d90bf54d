// Field line interpolation: the two blends, how far each kernel writes, and the twins.
#include "kvapi/kvcodec/kernels/pixels/LineAverage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/pixels/LineAverage_twins.h"

namespace kvkernels {
namespace {

// 2 x lines + 1 buffer lines of 4 x pitch bytes; field lines set to a and b alternately.
std::vector<uint8_t> Field(uint32_t lines, uint32_t pitch, uint8_t a, uint8_t b) {
  std::vector<uint8_t> buf((2 * lines + 1) * pitch * 4, 0x11);
  for (uint32_t k = 0; k <= lines; ++k) std::fill_n(buf.begin() + 2 * k * pitch * 4, pitch * 4, k % 2 == 0 ? a : b);
  return buf;
}

TEST(LineAverage, BlendsAndWrittenLengths) {
  using Kernel = void (*)(uint8_t*, uint32_t, uint32_t, uint32_t);
  const struct {
    Kernel fn;
    uint8_t a, b, expected;
    uint32_t written;
  } cases[] = {{mmxLineAverage1, 0, 255, 127, 13},  {mmxLineAverage2, 0, 255, 190, 16},
               {mmxLineAverage3, 255, 0, 190, 16},  {mmxLineAverage1, 77, 77, 77, 13},
               {mmxLineAverage2, 77, 77, 77, 16},   {mmxLineAverage3, 250, 255, 253, 16},
               {mmxLineAverage2, 255, 254, 254, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a) << "/" << int(c.b) << " -> " << int(c.expected));
    std::vector<uint8_t> buf = Field(3, 8, c.a, c.b);  // lines of 32 bytes, width 13
    c.fn(buf.data(), 13, 3, 8);
    for (uint32_t k = 0; k < 3; ++k)
      for (uint32_t i = 0; i < 32; ++i) {
        const uint8_t got = buf[(2 * k + 1) * 32 + i];
        ASSERT_EQ(i < c.written ? c.expected : 0x11, got) << "line " << 2 * k + 1 << " byte " << i;
      }
    for (uint32_t k = 0; k <= 3; ++k) ASSERT_EQ(k % 2 == 0 ? c.a : c.b, buf[2 * k * 32 + 5]);
  }
}

TEST(LineAverage, TwinsMatchTheReference) {
  std::mt19937 rng(5);
  for (const WeightedBlendTwin& twin : kWeightedBlendTwins) {
    if (!kernelIsaAllowed(twin.isa)) continue;
    for (size_t n : {8u, 16u, 24u, 136u, 1440u})
      for (size_t offset : {0u, 1u, 3u})
        for (bool nonTemporal : {false, true}) {
          SCOPED_TRACE(testing::Message() << twin.name << " n=" << n << " offset=" << offset);
          std::vector<uint8_t> a(n + offset), b(n + offset), ref(n + 8, 0xEE), out(n + 8 + offset, 0xEE);
          for (auto& v : a) v = static_cast<uint8_t>(rng());
          for (auto& v : b) v = static_cast<uint8_t>(rng());
          WeightedBlend_scalar(ref.data(), a.data() + offset, b.data() + offset, n, false, nullptr);
          twin.fn(out.data() + offset, a.data() + offset, b.data() + offset, n, nonTemporal,
                  nonTemporal ? a.data() : nullptr);
          EXPECT_TRUE(std::equal(ref.begin(), ref.end(), out.begin() + offset));
        }
  }
}

}  // namespace
}  // namespace kvkernels
