// Resampling of byte planes: bilinear, integer downscales, halving, doubling, line doubling.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/kvutils/base/JError.h"
#include "tests/support/LogCapture.h"

namespace {

using PlanePtr = std::unique_ptr<Plane>;
using Rows = std::vector<std::vector<int>>;

// Scales small byte planes and compares whole results with tables of expected numbers. Pictures
// are built from nested vectors or a linear ramp, passed to one of the static resamplers, and
// turned back into vectors so that a mismatch prints readable rows. Destinations are allocated by
// the caller, and their size selects the scale factor or is checked against the source. Refusals
// arrive as thrown error pointers, whose text a helper collects.
PlanePtr bytes(uint32_t width, uint32_t height) { return PlanePtr(Plane::allocConstruct(10, width, height, 0)); }

// The first row sets the width, so the list must not be empty and no row may be longer than the
// first. Values outside 0..255 would wrap.
PlanePtr fromRows(const Rows& rows) {
  PlanePtr p = bytes(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) p->getRow(static_cast<int>(y))[x] = static_cast<uint8_t>(rows[y][x]);
  return p;
}

// Only width samples of each row are copied, which leaves padding out of the comparison.
Rows toRows(const Plane& p) {
  Rows rows(p.getHeight(), std::vector<int>(p.getWidth()));
  for (uint32_t y = 0; y < p.getHeight(); ++y)
    for (uint32_t x = 0; x < p.getWidth(); ++x) rows[y][x] = p.getRow(static_cast<int>(y))[x];
  return rows;
}

// S[y][x] = 10y + 3x.
PlanePtr ramp(uint32_t width, uint32_t height) {
  Rows rows(height, std::vector<int>(width));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) rows[y][x] = static_cast<int>(10 * y + 3 * x);
  return fromRows(rows);
}

// The error is thrown as a pointer, so the handler has to delete it. The text is copied into a
// local buffer first and stays valid; an empty result means that nothing was thrown.
std::string thrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (JError* e) {
    char text[256];
    e->describe(text, sizeof text);
    delete e;
    return text;
  }
  return "";
}

TEST(PlaneResample, HalveFiveByFive) {
  PlanePtr src = ramp(5, 5), dst = bytes(3, 3);
  Plane::halve(*src, *dst, false);
  // On a linear ramp the result equals the sample at doubled coordinates, edges included: row 1,
  // column 2 is 10 * 2 + 3 * 4 = 32. Odd sizes round up, 5 to 3.
  EXPECT_EQ((Rows{{0, 6, 12}, {20, 26, 32}, {40, 46, 52}}), toRows(*dst));
}

TEST(PlaneResample, HalvingKeepsAConstantPicture) {
  for (bool interlaced : {false, true})
    for (uint32_t w : {2u, 8u, 9u})
      for (uint32_t h : {3u, 6u, 7u}) {
        SCOPED_TRACE(testing::Message() << interlaced << " " << w << "x" << h);
        PlanePtr src = bytes(w, h), dst = bytes((w + 1) / 2, (h + 1) / 2);
        src->fill(201);
        Plane::halve(*src, *dst, interlaced);
        // The filter weights must add up to one and rounding must lose nothing, also at the edges
        // of odd sizes.
        EXPECT_EQ(Rows(dst->getHeight(), std::vector<int>(dst->getWidth(), 201)), toRows(*dst));
      }
}

TEST(PlaneResample, InterlacedHalvingHoldsOddRowsBetweenTheirNeighbours) {
  PlanePtr src = bytes(4, 6), plain = bytes(2, 3), interlaced = bytes(2, 3);
  for (int x = 0; x < 4; ++x) src->getRow(3)[x] = 255;  // a comb line
  Plane::halve(*src, *plain, false);
  Plane::halve(*src, *interlaced, true);
  // Source row 3 lies between output rows 1 and 2 and gives a quarter to each: 255 / 4, cut to 63.
  // The interlaced mode limits that row to the range of its neighbours, here 0, and the comb line
  // vanishes.
  EXPECT_EQ((Rows{{0, 0}, {63, 63}, {63, 63}}), toRows(*plain));
  EXPECT_EQ((Rows{{0, 0}, {0, 0}, {0, 0}}), toRows(*interlaced));
}

TEST(PlaneResample, HalveAndDoubleRefuseFormatFirstThenSize) {
  PlanePtr src = bytes(6, 6), wrong = bytes(4, 3), words(Plane::allocConstruct(16, 6, 6, 0));
  wrong->fill(9);
  ScopedLogCapture capture;
  EXPECT_EQ("Invalid size", thrownText([&] { Plane::halve(*src, *wrong, false); }));
  // Format and size are both wrong here, and the format is the one reported.
  EXPECT_EQ("Format not supported", thrownText([&] { Plane::halve(*words, *wrong, true); }));
  EXPECT_EQ("Invalid size", thrownText([&] { Plane::doubleSize(*src, *wrong); }));
  EXPECT_EQ("Format not supported", thrownText([&] { Plane::doubleSize(*src, *words); }));
  // The refused calls have left the destination untouched.
  EXPECT_EQ(Rows(3, std::vector<int>(4, 9)), toRows(*wrong));
}

TEST(PlaneResample, LinearDoubling) {
  PlanePtr one = fromRows({{77}}), oneOut = bytes(2, 2);
  Plane::doubleSize(*one, *oneOut);
  EXPECT_EQ((Rows{{77, 77}, {77, 77}}), toRows(*oneOut));

  PlanePtr src = fromRows({{0, 255}, {100, 0}}), dst = bytes(4, 4);
  Plane::doubleSize(*src, *dst);
  // Even positions keep the source samples. Those between are rounded means: (0 + 255 + 1) / 2 =
  // 128, and in the middle of four (0 + 255 + 100 + 0 + 2) / 4 = 89. Past the last row or column
  // the edge sample repeats.
  EXPECT_EQ((Rows{{0, 128, 255, 255}, {50, 89, 128, 128}, {100, 50, 0, 0}, {100, 50, 0, 0}}), toRows(*dst));
}

TEST(PlaneResample, ReplicationAndEvenRowDoubling) {
  PlanePtr src = fromRows({{1, 2, 3}, {4, 5, 6}}), dst = bytes(5, 4);
  Plane::doubleReplicate(*src, *dst);
  // With an odd target width the last source column is written only once.
  EXPECT_EQ((Rows{{1, 1, 2, 2, 3}, {1, 1, 2, 2, 3}, {4, 4, 5, 5, 6}, {4, 4, 5, 5, 6}}), toRows(*dst));

  PlanePtr three = fromRows({{1, 2}, {3, 4}, {5, 6}});
  Plane::duplicateEvenRows(*three);
  EXPECT_EQ((Rows{{1, 2}, {1, 2}, {5, 6}}), toRows(*three));
  // With three rows, row 2 is also copied to row 3, one past the height, so the plane's storage
  // has to reach that far.
  EXPECT_EQ(5, three->getRow(3)[0]);
  EXPECT_EQ(6, three->getRow(3)[1]);
}

TEST(PlaneResample, IntegerDownscaleByFactor) {
  // v(x, y) = (7x^2 + 3y^2 + xy) mod 256, on which box, binomial and plain averages differ.
  const struct {
    uint32_t k;
    int filtered, decimated;
  } cases[] = {{2, 5, 11}, {3, 16, 11}, {4, 35, 44}, {5, 64, 44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    // A source of twice the factor in both directions makes the 2 x 2 destination select exactly
    // that factor.
    Rows rows(c.k * 2, std::vector<int>(c.k * 2));
    for (uint32_t y = 0; y < c.k * 2; ++y)
      for (uint32_t x = 0; x < c.k * 2; ++x) rows[y][x] = static_cast<int>((7 * x * x + 3 * y * y + x * y) % 256);
    PlanePtr src = fromRows(rows), filtered = bytes(2, 2), decimated = bytes(2, 2);
    Plane::downscaleFiltered(*src, *filtered, 0, 0, 0, 0);
    Plane::downscaleDecimate(*src, *decimated, 0, 0, 0, 0);
    // For factor 2 this is the plain mean, (0 + 7 + 3 + 11) / 4 = 5. For factor 3 the weights are
    // 1, 2, 1 in both directions, 256 / 16 = 16, where a plain mean would give 17.
    EXPECT_EQ(c.filtered, filtered->getRow(0)[0]);
    // Decimation takes the sample at k / 2 in both directions: (1, 1) holds 11 and (2, 2) holds
    // 44.
    EXPECT_EQ(c.decimated, decimated->getRow(0)[0]);
  }
  PlanePtr src = ramp(4, 4), same = bytes(4, 4);
  Plane::downscaleFiltered(*src, *same, 0, 0, 0, 0);  // factor 1
  // Factor 1 does not copy; the destination keeps its zeros.
  EXPECT_EQ(Rows(4, std::vector<int>(4, 0)), toRows(*same));
}

TEST(PlaneResample, DownscaleWritesOnlyTheRegion) {
  PlanePtr src = ramp(8, 8), dst = bytes(6, 6);
  Plane::downscaleDecimate(*src, *dst, 1, 2, 3, 4);  // k = 8 / 2 = 4
  // The whole source is mapped onto the region, whose first sample comes from k / 2 = 2 and the
  // next from 2 + 4 = 6. The end column 3 and end row 4 are exclusive and stay 0.
  EXPECT_EQ(src->getRow(2)[2], dst->getRow(2)[1]);
  EXPECT_EQ(src->getRow(6)[6], dst->getRow(3)[2]);
  EXPECT_EQ(0, dst->getRow(2)[3]);
  EXPECT_EQ(0, dst->getRow(4)[1]);
}

TEST(PlaneResample, Bilinear) {
  PlanePtr flat = bytes(13, 7), out = bytes(29, 5);
  flat->fill(99);
  Plane::resampleBilinear(*flat, *out);
  EXPECT_EQ(Rows(5, std::vector<int>(29, 99)), toRows(*out));

  // Steps of 0.5: positions 0, 0.5, 1, 1.5 with weights 0, 8, 0, 8.
  PlanePtr row = fromRows({{0, 100, 200}, {0, 100, 200}}), wide = bytes(4, 1);
  Plane::resampleBilinear(*row, *wide);
  // The step is (3 - 1) / 4 = 0.5, so the last position is 1.5 and the final source sample is
  // never reached alone.
  EXPECT_EQ((Rows{{0, 50, 100, 150}}), toRows(*wide));

  // A step of 0.975: the fraction 0.975 gives weight 16, all on the right-hand sample.
  std::vector<int> values(40);
  for (int x = 0; x < 40; ++x) values[x] = x % 2 != 0 ? 200 : 0;
  PlanePtr src = fromRows({values, values}), dst = bytes(40, 1);
  Plane::resampleBilinear(*src, *dst);
  // The weight is rounded, 0.975 * 16 = 15.6 to 16. Cutting it to 15 would give about 187 instead
  // of 200.
  EXPECT_EQ(200, dst->getRow(0)[1]);
}

}  // namespace
