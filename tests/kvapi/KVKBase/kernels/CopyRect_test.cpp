// Rectangle copies: exact row widths, placement, and every twin against the reference.
#include "kvapi/KVKBase/kernels/CopyRect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kvapi/KVKBase/kernels/CopyRect_twins.h"

namespace {

// Prefilled into the destinations so that bytes the copy should leave alone can be recognized.
constexpr uint8_t kGuard = 0xEE;

// Columns and rows are in pixels and the end limits x1 and y1 are excluded.
struct RectCase {
  int pixelBytes;
  uint32_t x0, x1, y0, y1;
};

// A random source of 80 x 12 pixels and a guarded destination, offset by `shift` bytes.
struct RectSet {
  // The odd additions make both pitches odd for words as well, 163 and 133, so alignment changes
  // from row to row. Since out is copied from ref, ref must stay declared before it.
  RectSet(int pixelBytes, int shift, unsigned seed)
      : srcPitch(80 * pixelBytes + 3),
        dstPitch(64 * pixelBytes + 5),
        src(srcPitch * 12 + shift),
        ref(dstPitch * 12 + shift, kGuard),
        out(ref),
        offset(shift) {
    std::mt19937 rng(seed);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
  }
  // Includes the offset already; for the destinations the caller adds the shift itself.
  const uint8_t* source() const { return src.data() + offset; }
  int32_t srcPitch, dstPitch;
  std::vector<uint8_t> src, ref, out;
  int offset;
};

TEST(CopyRect, CopiesExactlyTheRectangleToTheDestinationCorner) {
  const RectCase cases[] = {{1, 3, 40, 2, 5}, {1, 0, 32, 0, 1}, {2, 3, 17, 2, 4}, {2, 1, 9, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes=" << c.pixelBytes << " x0=" << c.x0 << " x1=" << c.x1);
    RectSet set(c.pixelBytes, 0, 7);
    if (c.pixelBytes == 1)
      mmxCopyRect8(set.source(), set.out.data(), set.srcPitch, set.dstPitch, c.x0, c.x1, c.y0, c.y1);
    else
      mmxCopyRect16(set.source(), set.out.data(), set.srcPitch, set.dstPitch, c.x0, c.x1, c.y0, c.y1);
    // Widths are given in pixels but checked in bytes: columns 3 to 17 of words make 14 * 2 = 28.
    const uint32_t rowBytes = (c.x1 - c.x0) * c.pixelBytes;
    for (uint32_t r = 0; r < 12; ++r)
      for (int32_t b = 0; b < set.dstPitch; ++b) {
        const uint8_t got = set.out[r * set.dstPitch + b];
        // The rectangle lands at the destination's first byte whatever its source position; beyond
        // its rows and bytes the guard must survive.
        if (r < c.y1 - c.y0 && static_cast<uint32_t>(b) < rowBytes)
          ASSERT_EQ(set.src[(c.y0 + r) * set.srcPitch + c.x0 * c.pixelBytes + b], got) << r << "," << b;
        else
          ASSERT_EQ(kGuard, got) << "written outside at " << r << "," << b;
      }
  }
}

TEST(CopyRect, EveryTwinMatchesScalar) {
  for (int pixelBytes : {1, 2}) {
    const auto& twins = pixelBytes == 1 ? kCopyRect8Twins : kCopyRect16Twins;
    const CopyRectFn scalar = pixelBytes == 1 ? mmxCopyRect8_scalar : mmxCopyRect16_scalar;
    for (const auto& twin : twins) {
      if (!kernelIsaAvailable(twin.isa)) continue;
      for (uint32_t width : {16u, 17u, 31u, 33u, 37u, 48u, 61u})
        for (int shift : {0, 1, 3}) {
          // For words this leaves the widths 16 and 48, and 48 * 2 = 96 bytes fit the destination
          // pitch of 133.
          if (pixelBytes == 2 && (width % 2 != 0 || width > 60)) continue;
          SCOPED_TRACE(testing::Message()
                       << twin.name << " bytes=" << pixelBytes << " width=" << width << " shift=" << shift);
          RectSet set(pixelBytes, shift, width);
          // Starting at column 5 and row 1 keeps the source address off vector boundaries, and the
          // widest case ends at column 66 of 80.
          scalar(set.source(), set.ref.data() + shift, set.srcPitch, set.dstPitch, 5, 5 + width, 1, 11);
          twin.fn(set.source(), set.out.data() + shift, set.srcPitch, set.dstPitch, 5, 5 + width, 1, 11);
          // Comparing entire buffers also covers the guard bytes, so a twin that writes past a
          // row's end fails.
          EXPECT_EQ(set.ref, set.out);
        }
    }
  }
}

}  // namespace
