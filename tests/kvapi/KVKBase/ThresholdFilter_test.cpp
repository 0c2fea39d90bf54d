// The comb filter's SSE2 line step against the reference, on random pictures of odd sizes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kvapi/KVKBase/ThresholdFilter_twins.h"

namespace {

// Holds three planes for one filter run. Odd additions to the pitches and a start offset of 0 or 1
// keep rows off vector alignment, and a fixed seed makes each picture repeatable.
struct Picture {
  Picture(int32_t width, int32_t height, int shift, unsigned seed)
      : yPitch(width + 37),
        chromaPitch(width / 2 + 21),
        offset(shift),
        luma(size_t(yPitch) * height + shift),
        cb(size_t(chromaPitch) * height + shift),
        cr(cb.size()) {
    std::mt19937 rng(seed);
    // Mostly combed lines, with smooth stretches so that both decisions occur.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < yPitch; ++x)
        luma[size_t(y) * yPitch + x + shift] = static_cast<uint8_t>(x % 23 < 11 ? rng() : 100 + (y % 2) * (x % 7));
    for (auto& v : cb) v = static_cast<uint8_t>(rng());
    for (auto& v : cr) v = static_cast<uint8_t>(rng());
  }
  void run(ThresholdLineFn step, int32_t width, int32_t height, int32_t t1, int32_t t2) {
    thresholdFilterWith(step, luma.data() + offset, yPitch, cb.data() + offset, cr.data() + offset, chromaPitch, width,
                        height, t1, t2);
  }
  // The pitches have to stay declared ahead of the vectors, and cb ahead of cr, because members
  // are initialized in declaration order and the sizes are computed from them.
  int32_t yPitch, chromaPitch;
  int offset;
  std::vector<uint8_t> luma, cb, cr;
};

TEST(ThresholdFilter, EveryTwinMatchesScalar) {
  const struct { int32_t t1, t2; } thresholds[] = {{27, 25}, {5, 3}, {181, 90}, {0, 0}};
  for (const auto& twin : kThresholdLineTwins) {
    if (!kernelIsaAvailable(twin.isa)) continue;
    // Widths sit on and beside multiples of 16, so both whole vector steps and leftovers are
    // exercised.
    for (int32_t width : {1, 15, 16, 17, 31, 33, 65, 721})
      for (int32_t height : {3, 4, 7, 10})
        for (int shift : {0, 1})
          for (const auto& t : thresholds) {
            SCOPED_TRACE(testing::Message() << twin.name << " " << width << "x" << height << " shift=" << shift
                                            << " t=" << t.t1 << "," << t.t2);
            // The copy is taken before either run, since the filter works in place and both need
            // identical input.
            Picture ref(width, height, shift, unsigned(width * 31 + height)), out = ref;
            ref.run(thresholdLine_scalar, width, height, t.t1, t.t2);
            out.run(twin.fn, width, height, t.t1, t.t2);
            // Whole buffers are compared, padding included, so a write beyond the width fails too.
            ASSERT_EQ(ref.luma, out.luma);
            ASSERT_EQ(ref.cb, out.cb);
            ASSERT_EQ(ref.cr, out.cr);
          }
  }
}

}  // namespace
