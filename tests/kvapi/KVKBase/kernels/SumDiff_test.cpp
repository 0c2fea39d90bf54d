// Sum and difference kernels: saturation around 128, placement of the area, twins.
#include "kvapi/KVKBase/kernels/SumDiff.h"

#include <gtest/gtest.h>

#include <vector>

#include "kvapi/KVKBase/kernels/SumDiff_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Checks kernels that write the sum and the difference of two pictures, both centred on 128 and
// clamped to bytes. One table of entries drives the first two tests, so the 8-bit and 16-bit forms
// and their scalar versions meet the same cases. Coordinates are in pixels but pitches in bytes,
// which is why sizes and offsets are scaled by pixelBytes. The last test compares the twin tables.
struct Entry {
  const char* name;
  SumDiffFn fn;
  int pixelBytes;
};
const Entry kEntries[] = {{"mmxSumDiff8", mmxSumDiff8, 1},
                          {"mmxSumDiff8_scalar", mmxSumDiff8_scalar, 1},
                          {"mmxSumDiff16", mmxSumDiff16, 2},
                          {"mmxSumDiff16_scalar", mmxSumDiff16_scalar, 2}};

TEST(SumDiff, SaturatesAroundTheOffset) {
  // The cases follow sum = a + b - 128 and diff = a - b + 128, clamped to 0..255: 200 and 100 give
  // 172 and 228, while 0 and 255 give 127 and -127, which becomes 0.
  const struct {
    uint8_t a, b, sum, diff;
  } cases[] = {{200, 100, 172, 228}, {255, 255, 255, 128}, {0, 255, 127, 0}, {128, 128, 128, 128}, {10, 240, 122, 0}};
  for (const Entry& e : kEntries)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << e.name << " a=" << int(c.a) << " b=" << int(c.b));
      const uint32_t pixels = 36, bytes = pixels * e.pixelBytes;
      std::vector<uint8_t> a(bytes, c.a), b(bytes, c.b), sum(bytes), diff(bytes);
      e.fn(a.data(), b.data(), sum.data(), diff.data(), bytes, bytes, 0, pixels, 0, 1);
      EXPECT_EQ(std::vector<uint8_t>(bytes, c.sum), sum);
      EXPECT_EQ(std::vector<uint8_t>(bytes, c.diff), diff);
    }
}

// Sources entered at (x0, y0), destinations written from their own first sample, exactly
// x1 - x0 pixels a row.
TEST(SumDiff, WritesTheAreaAtTheDestinationOrigin) {
  for (const Entry& e : kEntries) {
    for (uint32_t pixels : {6u, 8u, 37u}) {
      SCOPED_TRACE(testing::Message() << e.name << " pixels=" << pixels);
      const uint32_t x0 = 16, y0 = 8, rows = 3;
      const int32_t srcPitch = 128 * e.pixelBytes, dstPitch = 64 * e.pixelBytes;
      // With b at 128 both formulas return a unchanged, so one expected value serves sum and diff.
      std::vector<uint8_t> a(srcPitch * 12), b(srcPitch * 12, 128);
      for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7);
      // The destinations have one row more than the three written, so row 3 must keep its 0xEE
      // fill, as must the bytes right of the area.
      std::vector<uint8_t> sum(dstPitch * 4, 0xEE), diff(dstPitch * 4, 0xEE);
      e.fn(a.data(), b.data(), sum.data(), diff.data(), srcPitch, dstPitch, x0, x0 + pixels, y0, y0 + rows);
      for (uint32_t r = 0; r < 4; ++r)
        for (int32_t i = 0; i < dstPitch; ++i) {
          const bool inside = r < rows && static_cast<uint32_t>(i) < pixels * e.pixelBytes;
          const uint8_t want = inside ? a[(y0 + r) * srcPitch + x0 * e.pixelBytes + i] : 0xEE;
          ASSERT_EQ(want, sum[r * dstPitch + i]) << "row " << r << " byte " << i;
          ASSERT_EQ(want, diff[r * dstPitch + i]) << "row " << r << " byte " << i;
        }
    }
  }
}

TEST(SumDiff, EveryTwinMatchesScalar) {
  for (const auto* twins : {&kSumDiff8Twins, &kSumDiff16Twins})
    kvtest::expectTwinsMatch(
        *twins, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}, [](SumDiffFn fn, kvtest::Scene& s, uint32_t width, uint32_t rows) {
          // One pitch serves both sources and one both destinations, so the planes are described
          // alike. The area starts at (3, 2) and its ends move with it, which keeps it width by
          // rows.
          fn(s.at(0), s.at(1), s.at(2), s.at(3), s.pitch(0), s.pitch(2), 3, 3 + width, 2, 2 + rows);
        });
}

}  // namespace
