// Streaming row copy: the bytes per row chosen from the pitches, and every twin against the
// reference.
#include "kvapi/KVKBase/kernels/StreamCopyRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kvapi/KVKBase/kernels/StreamCopyRows_twins.h"

namespace {

// Checks a row copy that may copy more than the n bytes asked for, because the row length is
// rounded up as far as the pitches allow. One test compares the chosen length with the bytes that
// really changed, told apart by the guard value. The other gives the scalar reference and each
// available twin identical buffers and compares them whole, so the padding counts too.
constexpr uint8_t kGuard = 0xEE;
constexpr uint32_t kRows = 5;

struct RowSet {
  // out is copied from ref, which works because members are initialised in declaration order: src,
  // ref, out.
  RowSet(int32_t srcPitch, int32_t dstPitch, int shift, unsigned seed)
      : src(srcPitch * kRows + 8 + shift), ref(dstPitch * kRows + 32 + shift, kGuard), out(ref) {
    std::mt19937 rng(seed);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
  }
  std::vector<uint8_t> src, ref, out;
};

// The number of leading bytes of each destination row that differ from the guard.
uint32_t copiedPerRow(const std::vector<uint8_t>& dst, int32_t pitch, uint32_t row) {
  uint32_t n = 0;
  while (n < static_cast<uint32_t>(pitch) && dst[row * pitch + n] != kGuard) ++n;
  return n;
}

// The expected lengths fit rounding up to 16, or to 8 where 16 would pass the destination pitch:
// 100 becomes 112, while 33 with a pitch of 40 becomes 40 and not 48.
TEST(StreamCopyRows, RowLengthFollowsThePitches) {
  const struct {
    uint32_t n;
    int32_t srcPitch, dstPitch;
    uint32_t expected;
  } cases[] = {{100, 128, 128, 112}, {40, 64, 40, 40}, {32, 32, 32, 32}, {1, 16, 16, 16}, {33, 48, 40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " pitches " << c.srcPitch << "," << c.dstPitch);
    EXPECT_EQ(c.expected, streamCopyRowBytes(c.n, c.srcPitch, c.dstPitch));
    RowSet set(c.srcPitch, c.dstPitch, 0, c.n);
    // A guard value in the source would look like an uncopied byte and end the count in
    // copiedPerRow too early.
    for (auto& b : set.src) b = static_cast<uint8_t>(b == kGuard ? 1 : b);
    mmxStreamCopyRows(set.src.data(), c.srcPitch, set.out.data(), c.dstPitch, c.n, kRows);
    for (uint32_t r = 0; r < kRows; ++r) {
      ASSERT_EQ(std::min<uint32_t>(c.expected, c.dstPitch), copiedPerRow(set.out, c.dstPitch, r));
      for (uint32_t i = 0; i < c.expected; ++i) ASSERT_EQ(set.src[r * c.srcPitch + i], set.out[r * c.dstPitch + i]);
    }
  }
}

TEST(StreamCopyRows, EveryTwinMatchesScalar) {
  for (const auto& twin : kStreamCopyRowsTwins) {
    if (!kernelIsaAvailable(twin.isa)) continue;
    for (uint32_t n : {1u, 7u, 15u, 17u, 33u, 100u, 721u})
      for (int32_t pitch : {16, 40, 128, 768})
        for (int shift : {0, 1, 5}) {
          const int32_t srcPitch = pitch + 8, dstPitch = pitch;
          // Skips lengths the buffers cannot hold. With pitch 16 the source has 24 * 5 + 8 = 128
          // bytes, and its last row starts at 96, so a length of 16 + 16 = 32 ends exactly at the
          // end.
          if (streamCopyRowBytes(n, srcPitch, dstPitch) > static_cast<uint32_t>(dstPitch) + 16) continue;
          SCOPED_TRACE(testing::Message() << twin.name << " n=" << n << " pitch=" << pitch << " shift=" << shift);
          RowSet set(srcPitch, dstPitch, shift, n);
          mmxStreamCopyRows_scalar(set.src.data() + shift, srcPitch, set.ref.data() + shift, dstPitch, n, kRows);
          twin.fn(set.src.data() + shift, srcPitch, set.out.data() + shift, dstPitch, n, kRows);
          EXPECT_EQ(set.ref, set.out);
        }
  }
}

}  // namespace
