// Half-scale residuals: the table of sample pairs, rebuild from a residual, strides and bounds.
#include "kvapi/KVKBase/kernels/HalfResidual.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kvapi/KVKBase/kernels/HalfResidual_twins.h"

namespace {

// A block set in one buffer: luma rows `stride` apart, chroma rows stride / 2 apart after it.
struct BlockSet {
  // The size is eight luma rows, two chroma planes of eight rows each, and 8 spare bytes. For an
  // odd stride, stride / 2 rounds down: 33 gives chroma rows 16 apart.
  BlockSet(uint32_t stride, uint8_t fill) : stride(stride), bytes(stride * 8 + 2 * (stride / 2) * 8 + 8, fill) {}
  uint8_t* y() { return bytes.data(); }
  uint8_t* cb() { return bytes.data() + stride * 8; }
  uint8_t* cr() { return cb() + (stride / 2) * 8; }
  uint32_t stride;
  std::vector<uint8_t> bytes;
};

// The cases fit q = 128 + (t - p) / 2 with the half cut toward zero, and rebuilt = p + 2 * (q -
// 128). From 0 to 255, q is 128 + 127 = 255 and the rebuilt sample 254; from 100 to 101 the half
// is 0, so the rebuilt sample stays 100. An odd difference therefore comes back one short.
TEST(HalfResidual, SampleTable) {
  const struct {
    uint8_t p, t, q, rebuilt;
  } cases[] = {{90, 90, 128, 90}, {0, 255, 255, 254}, {255, 0, 1, 1}, {100, 101, 128, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.p) << " -> " << int(c.t));
    // An odd input stride of 33 puts the input chroma rows 16 bytes apart.
    BlockSet p(33, c.p), t(33, c.t), q(33, 0xEE), back(20, 0xEE);
    computeHalfResidual422(p.y(), p.cb(), p.cr(), t.y(), t.cb(), t.cr(), 33, q.y(), q.cb(), q.cr(), 33);
    applyHalfResidual422(p.y(), p.cb(), p.cr(), q.y(), q.cb(), q.cr(), 33, back.y(), back.cb(), back.cr(), 20);
    for (uint32_t r = 0; r < 8; ++r) {
      for (uint32_t i = 0; i < 20; ++i) {
        // A block is 8 luma samples wide, so the bytes after them must still hold the 0xEE fill.
        // No expected value in the table equals 0xEE, which keeps written and untouched bytes
        // apart.
        ASSERT_EQ(i < 8 ? c.q : 0xEE, q.y()[r * 33 + i]) << r << "," << i;
        ASSERT_EQ(i < 8 ? c.rebuilt : 0xEE, back.y()[r * 20 + i]);
      }
      // Chroma has half the width but all 8 rows, at half the luma stride: 16 for the residual and
      // 10 for the rebuilt block.
      for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_EQ(i < 4 ? c.q : 0xEE, q.cb()[r * 16 + i]);
        ASSERT_EQ(i < 4 ? c.q : 0xEE, q.cr()[r * 16 + i]);
        ASSERT_EQ(i < 4 ? c.rebuilt : 0xEE, back.cr()[r * 10 + i]);
      }
    }
  }
}

// These residuals need not come from the same prediction, so the sum can leave the byte range: 250
// + 2 * 127 = 504 clamps to 255, and 10 - 2 * 127 clamps to 0.
TEST(HalfResidual, ApplyClamps) {
  const struct { uint8_t p, s, out; } cases[] = {{250, 255, 255}, {10, 1, 0}, {90, 128, 90}, {0, 255, 254}};
  for (const auto& c : cases) {
    BlockSet p(16, c.p), s(16, c.s), out(16, 0);
    applyHalfResidual422(p.y(), p.cb(), p.cr(), s.y(), s.cb(), s.cr(), 16, out.y(), out.cb(), out.cr(), 16);
    // The last luma sample and the last Cr sample are read, which are only right if the whole
    // block was covered.
    EXPECT_EQ(c.out, out.y()[7 * 16 + 7]);
    EXPECT_EQ(c.out, out.cr()[7 * 8 + 3]);
  }
}

}  // namespace

namespace {

// Random inputs at odd strides and unaligned starts; the outputs, spare bytes included, agree.
TEST(HalfResidual, EveryTwinMatchesScalar) {
  for (auto* twins : {&kComputeHalfResidualTwins, &kApplyHalfResidualTwins})
    for (uint32_t stride : {8u, 17u, 33u, 40u})
      for (uint32_t shift : {0u, 1u, 3u}) {
        SCOPED_TRACE(testing::Message() << "stride=" << stride << " shift=" << shift);
        // Luma takes 8 * stride and the two chroma planes at most 8 * stride together, so at least
        // 61 spare bytes remain after the largest shift of 3.
        const size_t bytes = 16 * stride + 64;
        std::mt19937 rng(stride + shift);
        std::vector<uint8_t> a(bytes), b(bytes), expected(bytes);
        for (auto* v : {&a, &b, &expected})
          for (auto& x : *v) x = static_cast<uint8_t>(rng());
        // Both tables share one function type: two input block sets with a common stride, then the
        // output set with its own stride.
        auto run = [&](HalfResidualFn fn, std::vector<uint8_t>& out) {
          const uint32_t luma = 8 * stride, chroma = 8 * (stride / 2);
          fn(a.data() + shift, a.data() + shift + luma, a.data() + shift + luma + chroma, b.data() + shift,
             b.data() + shift + luma, b.data() + shift + luma + chroma, stride, out.data() + shift,
             out.data() + shift + luma, out.data() + shift + luma + chroma, stride);
        };
        // The copy must be taken before the first run, so that both kernels start from the same
        // random output and any stray write shows as a difference.
        std::vector<uint8_t> actual = expected;
        run((*twins)[1].fn, expected);
        if (!kernelIsaAvailable((*twins)[0].isa)) continue;
        run((*twins)[0].fn, actual);
        EXPECT_EQ(expected, actual);
      }
}

}  // namespace
