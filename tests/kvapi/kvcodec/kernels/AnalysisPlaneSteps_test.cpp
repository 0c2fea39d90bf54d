// Level and vertical analysis steps: worked impulse responses, agreement with an exactly extended
// model, and every twin and build leaving the same bytes at the decoder's sizes.
#include "kvapi/kvcodec/kernels/AnalysisPlaneSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kvapi/kvcodec/kernels/AnalysisFilters.h"
#include "kvapi/kvcodec/kernels/AnalysisOps_test_hooks.h"
#include "kvapi/kvcodec/kernels/AnalysisOps_twins.h"
#include "tests/kvapi/kvcodec/kernels/AnalysisCascade.h"
#include "tests/kvapi/kvcodec/kernels/AnalysisModel.h"
#include "tests/kvapi/kvcodec/kernels/CoefficientPlane.h"

namespace kvkernels {
namespace {

// The source s and the two outputs of a vertical step. Low rows round up and high rows round down,
// but h keeps at least one row so that a one-row source still gives a plane.
struct VerticalPlanes {
  VerticalPlanes(uint32_t w, uint32_t rows, uint32_t seed)
      : s(w, rows, seed), l(w, (rows + 1) / 2, seed + 1), h(w, std::max(1u, rows / 2), seed + 2) {}
  // The factors are used only when quantise is set: fl for the low rows and fh for the high rows.
  void Run(bool buildB, bool quantise, uint32_t fl = 0, uint32_t fh = 0) {
    if (quantise)
      (buildB ? mmxAnalysisB33 : mmxAnalysisA33)(l.margin(), l.pitch, s.width, s.height, h.margin(), h.pitch,
                                                 s.margin(), s.pitch, fl, fh);
    else
      (buildB ? mmxAnalysisB34 : mmxAnalysisA34)(l.margin(), l.pitch, s.width, s.height, h.margin(), h.pitch,
                                                 s.margin(), s.pitch);
  }
  // Compares whole memories, margins included, and the source as well, so a write into s also
  // counts as a difference.
  bool operator==(const VerticalPlanes& o) const {
    return s.memory == o.s.memory && l.memory == o.l.memory && h.memory == o.h.memory;
  }
  CoefficientPlane s, l, h;
};

// A level step splits vertically, then splits the low rows horizontally: a holds their low half, b
// their high half, and c the vertical high rows at full width.
struct LevelPlanes {
  LevelPlanes(uint32_t w, uint32_t rows, uint32_t seed)
      : s(w, rows, seed),
        a((w + 1) / 2, (rows + 1) / 2, seed + 1),
        b(w / 2, (rows + 1) / 2, seed + 2),
        c(w, std::max(1u, rows / 2), seed + 3) {}
  // The single factor applies to c; a and b come out unquantised in either case.
  void Run(bool buildB, bool quantise, uint32_t f = 0) {
    if (quantise)
      (buildB ? mmxAnalysisB31 : mmxAnalysisA31)(a.margin(), a.pitch, b.margin(), b.pitch, c.margin(), c.pitch, s.width,
                                                 s.height, s.margin(), s.pitch, f);
    else
      (buildB ? mmxAnalysisB32 : mmxAnalysisA32)(a.margin(), a.pitch, b.margin(), b.pitch, c.margin(), c.pitch, s.width,
                                                 s.height, s.margin(), s.pitch);
  }
  bool operator==(const LevelPlanes& o) const {
    return s.memory == o.s.memory && a.memory == o.a.memory && b.memory == o.b.memory && c.memory == o.c.memory;
  }
  CoefficientPlane s, a, b, c;
};

// Lays a column out as a signal, so the one-dimensional model can serve the vertical direction
// too.
std::vector<int32_t> Column(const CoefficientPlane& p, uint32_t x) {
  std::vector<int32_t> v;
  for (uint32_t y = 0; y < p.height; ++y) v.push_back(p.at(x, y));
  return v;
}

// Clears the operations a test installed, also when a fatal assertion ended it early.
class AnalysisPlaneStepsTest : public testing::Test {
 protected:
  void TearDown() override { SetAnalysisOpsForTest(nullptr); }
};

// An impulse reads the filter weights back one by one. On even row 20 the low rows 8 to 12 see it
// at distances 4, 2, 0, 2, 4, and the centre gives floor(2000 * 19757 / 65536) = 602. On odd row
// 21 the distances are odd, so low rows 9 to 12 get -16, 266, 266, -16. Both rows are far enough
// from the edges of the 40 for the extension to play no part.
TEST_F(AnalysisPlaneStepsTest, VerticalImpulseResponses) {
  const uint32_t m = 10;
  const struct {
    uint32_t row;
    std::vector<int16_t> low, high;
    uint32_t firstLow, firstHigh;
  } cases[] = {{2 * m, {26, -78, 602, -78, 26}, {46, -295, -295, 46}, m - 2, m - 2},
               {2 * m + 1, {-16, 266, 266, -16}, {-29, 557, -29}, m - 1, m - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    VerticalPlanes p(12, 40, 3);
    p.s.FillNominal(0, 0, 0);
    p.s.at(5, c.row) = 1000;
    p.Run(false, false);
    for (uint32_t y = 0; y < p.l.height; ++y) {
      const bool inside = y >= c.firstLow && y < c.firstLow + c.low.size();
      EXPECT_EQ(inside ? c.low[y - c.firstLow] : 0, p.l.at(5, y)) << "L row " << y;
      // The column beside the impulse must stay 0, since a vertical step may not mix columns.
      EXPECT_EQ(0, p.l.at(4, y));
    }
    for (uint32_t y = 0; y < 20; ++y) {
      const bool inside = y >= c.firstHigh && y < c.firstHigh + c.high.size();
      EXPECT_EQ(inside ? c.high[y - c.firstHigh] : 0, p.h.at(5, y)) << "H row " << y;
    }
  }
}

TEST_F(AnalysisPlaneStepsTest, LevelStepSplitsTheLowRowsHorizontally) {
  // A constant column of 1000 has the vertical low-pass 999 in every low row; the horizontal split
  // of that row is the impulse response of a lone 999, and C (vertical high-pass) is 0.
  LevelPlanes p(40, 12, 4);
  p.s.FillNominal(0, 0, 0);
  for (uint32_t y = 0; y < 12; ++y) p.s.at(20, y) = 1000;
  p.Run(false, false);
  std::vector<int32_t> row(40, 0);
  row[20] = 999;
  const std::vector<int32_t> low = model::LowBand(row), high = model::HighBand(row);
  // Ties the model to a value worked by hand, floor(1998 * 19757 / 65536), before the model is
  // used to judge the planes. Column 20 is the centre of low sample 10.
  EXPECT_EQ(602, low[10]);
  for (uint32_t r = 0; r < 6; ++r) {
    for (uint32_t k = 0; k < 20; ++k) {
      EXPECT_EQ(low[k], p.a.at(k, r)) << k;
      EXPECT_EQ(high[k], p.b.at(k, r)) << k;
    }
    EXPECT_EQ(0, p.c.at(20, r));
  }
}

TEST_F(AnalysisPlaneStepsTest, ConstantPlanes) {
  for (int value : {1000, -1000}) {
    VerticalPlanes v(13, 11, 5);
    v.s.FillNominal(0, value, value);
    v.Run(false, false);
    LevelPlanes l(13, 11, 6);
    l.s.FillNominal(0, value, value);
    l.Run(false, false);
    // Each term is floored on its own, so the sign matters: 1000 gives 602 + 533 - 156 - 33 + 53 =
    // 999, while -1000 gives -603 - 534 + 157 + 34 - 54 = -1000.
    const int low = value == 1000 ? 999 : -1000;
    for (int16_t x : v.l.Nominal()) EXPECT_EQ(low, x);
    for (int16_t x : v.h.Nominal()) EXPECT_EQ(0, x);
    for (int16_t x : l.c.Nominal()) EXPECT_EQ(0, x);
    for (int16_t x : l.b.Nominal()) EXPECT_EQ(0, x);
  }
}

// Nominal outputs equal those of an exact symmetric extension, at odd and even sizes and with
// quantisation, whatever the margins held before.
TEST_F(AnalysisPlaneStepsTest, MatchesExactlyExtendedModel) {
  // The smallest sizes are shorter than the nine-tap low-pass filter, so a single output can draw
  // on reflections at both ends.
  for (const auto& size : {std::pair<uint32_t, uint32_t>{5, 5}, {6, 7}, {13, 9}, {16, 8}, {23, 36}, {45, 17}}) {
    const auto [w, rows] = size;
    SCOPED_TRACE(testing::Message() << w << "x" << rows);
    const uint32_t f1 = 5000, f2 = 3000;
    VerticalPlanes v(w, rows, w * 7 + rows);
    v.s.FillNominal(w, -3000, 3000);
    // Copied before the run, so the expected values rest on the input alone, and the level step
    // below starts from the same plane.
    const CoefficientPlane source = v.s;
    v.Run(false, true, f1, f2);
    LevelPlanes l(w, rows, w * 5 + rows);
    l.s = source;
    l.Run(false, true, f2);
    // Gathers the low-pass results before quantisation, one column at a time. As x ascends, each
    // entry grows into a full row, which is what the level step splits horizontally.
    std::vector<std::vector<int32_t>> lowRows((rows + 1) / 2);
    for (uint32_t x = 0; x < w; ++x) {
      const std::vector<int32_t> col = Column(source, x);
      const std::vector<int32_t> low = model::LowBand(col), high = model::HighBand(col);
      for (uint32_t r = 0; r < low.size(); ++r) {
        ASSERT_EQ(model::Quantise(low[r], f1), v.l.at(x, r)) << x << "," << r;
        lowRows[r].push_back(low[r]);
      }
      for (uint32_t r = 0; r < high.size(); ++r) {
        ASSERT_EQ(model::Quantise(high[r], f2), v.h.at(x, r)) << x << "," << r;
        // Both steps share the vertical high-pass and were given f2 for it, so v.h and l.c must
        // hold the same values.
        ASSERT_EQ(model::Quantise(high[r], f2), l.c.at(x, r)) << x << "," << r;
      }
    }
    for (uint32_t r = 0; r < lowRows.size(); ++r) {
      const std::vector<int32_t> a = model::LowBand(lowRows[r]), b = model::HighBand(lowRows[r]);
      for (uint32_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k], l.a.at(k, r)) << k << "," << r;
      for (uint32_t k = 0; k < b.size(); ++k) ASSERT_EQ(b[k], l.b.at(k, r)) << k << "," << r;
    }
  }
}

// Every twin and both builds leave the same bytes everywhere (planes and margins), at every step
// size of the luma and chroma cascades of the decoder's pictures and from random memory.
TEST_F(AnalysisPlaneStepsTest, TwinsAndBuildsLeaveIdenticalBytes) {
  // The cascade supplies the sizes: luma of the 720 x 288 field starts with a vertical step of 180
  // x 288 and ends with one of 23 x 36.
  for (const PictureGeometry& picture : DecoderPictures())
    for (bool chroma : {false, true})
      for (const StepSize& step : picture.Cascade(chroma)) {
        SCOPED_TRACE(testing::Message() << (step.level ? "level " : "vertical ") << step.width << "x" << step.rows);
        // The reference and each candidate start from the same seed, so bytes that a step never
        // touches match and only what it writes can differ.
        const uint32_t seed = step.width * 1000 + step.rows;
        // The scalar operations with build A set the reference, which also makes the scalar twin's
        // own A run a check that results repeat.
        SetAnalysisOpsForTest(&kAnalysisOpsScalar);
        VerticalPlanes vRef(step.width, step.rows, seed);
        LevelPlanes lRef(step.width, step.rows, seed);
        if (step.level)
          lRef.Run(false, true, 7000);
        else
          vRef.Run(false, true, 7000, 9000);
        for (const AnalysisOpsTwin& twin : kAnalysisOpsTwins) {
          if (!kernelIsaAllowed(twin.isa)) continue;
          SetAnalysisOpsForTest(twin.fn);
          for (bool buildB : {false, true}) {
            SCOPED_TRACE(testing::Message() << twin.name << (buildB ? " B" : " A"));
            VerticalPlanes v(step.width, step.rows, seed);
            LevelPlanes l(step.width, step.rows, seed);
            if (step.level)
              l.Run(buildB, true, 7000);
            else
              v.Run(buildB, true, 7000, 9000);
            // Only the kind of plane set that this step ran is compared; the other was built but
            // never used.
            EXPECT_TRUE(step.level ? l == lRef : v == vRef);
          }
        }
      }
}

// Quantising the raw member's output afterwards must give what the quantising member wrote, so
// quantisation is the last thing done to a low value.
TEST_F(AnalysisPlaneStepsTest, UnquantisedMembersGiveTheRawValues) {
  VerticalPlanes q(21, 15, 9), raw(21, 15, 9);
  q.s.FillNominal(2, -500, 500);
  raw.s = q.s;
  q.Run(false, true, 8191, 4096);
  raw.Run(false, false);
  for (uint32_t y = 0; y < q.l.height; ++y)
    for (uint32_t x = 0; x < 21; ++x) EXPECT_EQ(model::Quantise(raw.l.at(x, y), 8191), q.l.at(x, y));
}

// The factor acts as 4f in signed 16 bits. With 8192 that is 32768, which wraps to -32768, so 1000
// becomes -500 and then -499 after the correction. Bits above the low 16 are dropped, so 0x10000 +
// 4096 acts as 4096. Negative results move up by one: -5 gives -1.25, floored to -2, then -1.
TEST(AnalysisQuantiser, FactorExamples) {
  const struct {
    int16_t v;
    uint32_t f;
    int16_t q;
  } cases[] = {{100, 4096, 25},
               {-100, 4096, -24},
               {-1, 4096, 0},
               {3, 4096, 0},
               {-4, 4096, 0},
               {5, 4096, 1},
               {-5, 4096, -1},
               {1234, 0, 0},
               {1000, 8191, 499},
               {1000, 8192, -499},
               {1000, 0x10000 + 4096, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " f=" << c.f);
    // The model's function and the kernels' own are held to the same table, so the other tests can
    // rely on the model when they compare quantised planes.
    EXPECT_EQ(c.q, model::Quantise(c.v, c.f));
    EXPECT_EQ(c.q, Quantise(c.v, c.f));
  }
}

}  // namespace
}  // namespace kvkernels
