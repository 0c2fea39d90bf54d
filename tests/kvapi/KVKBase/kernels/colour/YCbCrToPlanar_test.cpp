// YCbCr 4:2:2 repacking: byte placement, round trips, the widths each kernel covers, twins.
#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/kernels/colour/YCbCrToPlanar_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Planes and outputs start filled with this value, so a byte that still holds it counts as not
// written. Tests that expect a written byte need a sample with some other value there.
constexpr uint8_t kGuard = 0xEE;

// A packed picture of `pitchPixels` pixels a row and its three guarded planes.
struct Picture {
  // `pitchPixels` must be even, since a chroma row holds half as many samples.
  Picture(uint32_t pitchPixels, uint32_t rows)
      : pitch(pitchPixels),
        packed(2 * pitchPixels * rows),
        y(pitchPixels * rows, kGuard),
        cb(pitchPixels / 2 * rows, kGuard),
        cr(pitchPixels / 2 * rows, kGuard) {
    // Neighbouring bytes differ, so a swapped or shifted sample shows. The bytes that the width
    // test expects to be overwritten, packed[14] = 100 and packed[30] = 216, differ from the
    // guard.
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<uint8_t>(i * 7 + i / 5);
  }
  int32_t packedPitch() const { return static_cast<int32_t>(2 * pitch); }
  int32_t chromaPitch() const { return static_cast<int32_t>(pitch / 2); }
  // Counted in pixels, which is also the luma pitch in bytes. A pitch of 48 makes 96 bytes for a
  // packed row and 24 for a chroma row.
  uint32_t pitch;
  std::vector<uint8_t> packed, y, cb, cr;
};

using SplitKernel = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, uint32_t,
                             uint32_t);

// Both split kernels must place the samples alike, and both merge kernels must restore the packed
// bytes exactly, as repacking loses nothing. The width is a multiple of 16, so no partial step is
// involved.
TEST(YCbCrToPlanar, SplitsIntoPlanesAndInterleavesBack) {
  for (SplitKernel split : {mmxYCbCrToPlanar, mmxYCbCrToPlanarBytewise}) {
    Picture p(48, 3);
    split(p.packed.data(), p.packedPitch(), p.y.data(), p.cb.data(), p.cr.data(), 48, p.chromaPitch(), 48, 3);
    for (uint32_t r = 0; r < 3; ++r)
      for (uint32_t k = 0; k < 24; ++k) {
        // Four packed bytes hold one pair in the order Y0, Cb, Y1, Cr; the packed row is 96 bytes
        // long.
        const uint8_t* pair = &p.packed[r * 96 + 4 * k];
        ASSERT_EQ(pair[0], p.y[r * 48 + 2 * k]);
        ASSERT_EQ(pair[1], p.cb[r * 24 + k]);
        ASSERT_EQ(pair[2], p.y[r * 48 + 2 * k + 1]);
        ASSERT_EQ(pair[3], p.cr[r * 24 + k]);
      }
    std::vector<uint8_t> again(p.packed.size()), streamed(p.packed.size());
    mmxPlanarToYCbCr(p.y.data(), p.cb.data(), p.cr.data(), 48, p.chromaPitch(), again.data(), p.packedPitch(), 48, 3);
    // The argument order differs from the call above: the streaming kernel takes its output before
    // the plane pitches, the other one after them.
    mmxPlanarToYCbCrStreaming(p.y.data(), p.cb.data(), p.cr.data(), streamed.data(), 48, p.chromaPitch(),
                              p.packedPitch(), 48, 3);
    EXPECT_EQ(p.packed, again);
    EXPECT_EQ(p.packed, streamed);
  }
}

// Pixels written per row on each side, per kernel and width.
TEST(YCbCrToPlanar, CoversWholeStepsOrExactWidths) {
  // The stepped kernels round up to a multiple of 8 pixels. The streaming one keeps to even widths
  // instead: 7 becomes 6, but 1 still gives a whole pair, 2.
  const struct {
    uint32_t width, stepped, streamed;
  } cases[] = {{10, 16, 10}, {14, 16, 14}, {16, 16, 16}, {2, 8, 2}, {1, 8, 2}, {7, 8, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "width=" << c.width);
    Picture p(32, 1);
    mmxYCbCrToPlanar(p.packed.data(), p.packedPitch(), p.y.data(), p.cb.data(), p.cr.data(), 32, p.chromaPitch(),
                     c.width, 1);
    // The last pixel of the final step is written and the next one is not. Chroma is checked at
    // half that index.
    EXPECT_NE(kGuard, p.y[c.stepped - 1]);
    EXPECT_EQ(kGuard, p.y[c.stepped]);
    EXPECT_EQ(kGuard, p.cb[c.stepped / 2]);
    EXPECT_EQ(kGuard, p.cr[c.stepped / 2]);
    // The merges read the planes just split, which hold real samples up to c.stepped. No streamed
    // width is larger, so every byte expected below has a true source.
    std::vector<uint8_t> stepped(p.packed.size(), kGuard), streamed(p.packed.size(), kGuard);
    mmxPlanarToYCbCr(p.y.data(), p.cb.data(), p.cr.data(), 32, p.chromaPitch(), stepped.data(), p.packedPitch(),
                     c.width, 1);
    mmxPlanarToYCbCrStreaming(p.y.data(), p.cb.data(), p.cr.data(), streamed.data(), 32, p.chromaPitch(),
                              p.packedPitch(), c.width, 1);
    for (uint32_t i = 0; i < p.packed.size(); ++i) {
      // A pixel takes two packed bytes: at width 10 the stepped output ends at byte 32 and the
      // streamed one at byte 20.
      EXPECT_EQ(i < 2 * c.stepped ? p.packed[i] : kGuard, stepped[i]) << i;
      EXPECT_EQ(i < 2 * c.streamed ? p.packed[i] : kGuard, streamed[i]) << i;
    }
  }
}

TEST(YCbCrToPlanar, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  // The width counts pairs: 4 packed bytes, 2 luma samples and one of each chroma per unit.
  kvtest::expectTwinsMatch(kSplitYCbCrTwins, {{1, 4}, {1, 2}, {1, 1}, {1, 1}},
                           [](SplitYCbCrFn fn, Scene& s, uint32_t pairs, uint32_t rows) {
                             fn(s.at(0), s.pitch(0), s.at(1), s.at(2), s.at(3), s.pitch(1), s.pitch(2), pairs, rows);
                           });
  kvtest::expectTwinsMatch(kMergeYCbCrTwins, {{1, 2}, {1, 1}, {1, 1}, {1, 4}},
                           [](MergeYCbCrFn fn, Scene& s, uint32_t pairs, uint32_t rows) {
                             // For merging, the planes come first and the packed output is area 3,
                             // with its own pitch; Cb and Cr share the pitch of area 1.
                             fn(s.at(0), s.at(1), s.at(2), s.pitch(0), s.pitch(1), s.at(3), s.pitch(3), pairs, rows);
                           });
}

}  // namespace
