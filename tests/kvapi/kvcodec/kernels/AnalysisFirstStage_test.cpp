// First analysis stages (full resolution colour and luma, reduced scales): worked values, agreement
// with a whole-row model for every layout and region, member equivalences, and twins and builds
// leaving identical bytes at the decoder's sizes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/AnalysisFused.h"
#include "kvapi/kvcodec/kernels/AnalysisLuma.h"
#include "kvapi/kvcodec/kernels/AnalysisOps_test_hooks.h"
#include "kvapi/kvcodec/kernels/AnalysisOps_twins.h"
#include "kvapi/kvcodec/kernels/AnalysisReduced.h"
#include "tests/kvapi/kvcodec/kernels/AnalysisCascade.h"
#include "tests/kvapi/kvcodec/kernels/AnalysisModel.h"
#include "tests/kvapi/kvcodec/kernels/CoefficientPlane.h"

namespace kvkernels {
namespace {

// The layouts differ in byte order and in bytes per pixel: four, three, or, for YUY2, two with one
// chroma pair shared by two pixels.
enum class Layout { kRgb, kBgr, kRgb24, kBgr24, kYuy2 };

// A frame buffer holding a picture region of w x h pixels; colours kept for the model.
struct Picture {
  // The YUY2 row is rounded up to whole pairs because the chroma of a lone last pixel still takes
  // its pair's fourth byte. With w = 37 the last pixel starts at byte 72 and its Cr sits at byte
  // 75, so the row needs 76 bytes and not 74.
  Picture(Layout layout, uint32_t w, uint32_t h) : layout(layout), w(w), h(h), rgb(size_t{w} * h) {
    const bool threeBytes = layout == Layout::kRgb24 || layout == Layout::kBgr24;
    const uint32_t rowBytes = layout == Layout::kYuy2 ? 2 * ((w + 1) / 2 * 2) : threeBytes ? 3 * w : 4 * w;
    // Rows round up to whole 4-byte units. RGB24 at w = 37 has 111 bytes, which is 28 units, and
    // the spare one makes 29, a step of 116 bytes. The spare unit makes the pitch differ from the
    // row length, so code that walked rows by width would land on wrong bytes.
    pitchUnits = (rowBytes + 3) / 4 + 1;  // one spare unit
    // The pitch of YUY2 counts 2-byte units, so the number doubles while the step in bytes keeps
    // its size: w = 37 gives 20, then 40 units, and RowStep() returns 80.
    if (layout == Layout::kYuy2) pitchUnits *= 2;
    bytes.assign(size_t{RowStep()} * h, 0);
  }
  uint32_t RowStep() const { return pitchUnits * (layout == Layout::kYuy2 ? 2 : 4); }
  // Sets pixel (x, y); YUY2 takes r as Y and g, b as the pair's Cb, Cr.
  void Set(uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t fourth = 0) {
    // Colours are stored in r, g, b order whatever the layout, so the model never has to read the
    // packed bytes back.
    rgb[size_t{y} * w + x] = {r, g, b};
    uint8_t* row = bytes.data() + size_t{y} * RowStep();
    switch (layout) {
      case Layout::kRgb: row[4 * x] = r, row[4 * x + 1] = g, row[4 * x + 2] = b, row[4 * x + 3] = fourth; break;
      case Layout::kBgr: row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r, row[4 * x + 3] = fourth; break;
      case Layout::kRgb24: row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b; break;
      case Layout::kBgr24: row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r; break;
      case Layout::kYuy2:
        row[2 * x] = r;
        // Both pixels of a pair write the same two chroma bytes, so the later call wins and
        // callers must pass equal g and b for the pair. For x = 5 the luma goes to byte 10, Cb to
        // byte 9 and Cr to byte 11.
        row[(x & ~1u) * 2 + 1] = g;
        row[(x & ~1u) * 2 + 3] = b;
        break;
    }
  }
  // One draw per pixel supplies all four bytes, and the same seed and size give the same picture
  // again.
  void FillRandom(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t v = rng();
        const bool pairStart = (x & 1) == 0;
        // Pixels are filled left to right, so the pair's first pixel is already stored when the
        // odd one copies its chroma. Without that copy the model would keep a Cb and Cr that the
        // odd pixel had overwritten in the buffer.
        const auto& left = rgb[size_t{y} * w + (x & ~1u)];
        // YUY2 pixels of a pair share their chroma
        Set(x, y, uint8_t(v), layout == Layout::kYuy2 && !pairStart ? left[1] : uint8_t(v >> 8),
            layout == Layout::kYuy2 && !pairStart ? left[2] : uint8_t(v >> 16), uint8_t(v >> 24));
      }
  }
  // The fourth byte is set to a non-zero value, so a conversion that let it into the sums would
  // miss the expected constants.
  void FillConstant(uint8_t r, uint8_t g, uint8_t b) {
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) Set(x, y, r, g, b, 0x5A);
  }
  Layout layout;
  uint32_t w, h, pitchUnits = 0;
  std::vector<std::array<uint8_t, 3>> rgb;
  std::vector<uint8_t> bytes;
};

// Computes floor(32v * c / 65536). Division in C++ truncates towards zero, so negative products
// are negated, rounded up and negated back: v = 128 with c = -4857 is -303.56 and gives -304.
int32_t Hi(int32_t v, int32_t c) {
  const int64_t p = int64_t{v} * 32 * c;
  return static_cast<int32_t>(p >= 0 ? p / 65536 : -((-p + 65535) / 65536));
}
// Component `c` (0 Y, 1 Cb, 2 Cr) of a pixel, as 16 x (value - 128).
int32_t Sample(const Picture& pic, uint32_t x, uint32_t y, int c) {
  const auto& p = pic.rgb[size_t{y} * pic.w + x];
  if (pic.layout == Layout::kYuy2) return 16 * (c == 0 ? p[0] : p[c]) - 2048;
  static const int32_t k[3][3] = {{8414, 16519, 3208}, {-4857, -9535, 14392}, {14392, -12052, -2340}};
  // Each product is floored before the sum, so adding first and flooring once would differ. Grey
  // 128 gives 525 + 1032 + 200 - 1792 = -35 for Y and -304 - 596 + 899 = -1 for Cb. The offset
  // 1792 is 16 x (128 - 16), which puts black at a Y of 16.
  return Hi(p[0], k[c][0]) + Hi(p[1], k[c][1]) + Hi(p[2], k[c][2]) - (c == 0 ? 1792 : 0);
}

// Where the picture lies in the full-size frame, with x1 and y1 exclusive. Pixel (0, 0) of the
// picture lands on (x0, y0), so a Picture must measure x1 - x0 by y1 - y0.
struct Region {
  uint32_t x0, x1, y0, y1;
};

// The component's signal on picture row y: region pixels converted, 0 elsewhere.
std::vector<int32_t> Signal(const Picture& pic, uint32_t width, const Region& r, uint32_t y, int c) {
  std::vector<int32_t> s(c == 0 ? width : (width + 1) / 2, 0);
  if (y < r.y0 || y >= r.y1) return s;
  for (uint32_t i = 0; i < s.size(); ++i) {
    // Chroma is taken from the even pixel alone, without averaging its neighbour. With an even x0,
    // as in these tests, that is also the first pixel of a YUY2 pair.
    const uint32_t x = c == 0 ? i : 2 * i;
    if (x >= r.x0 && x < r.x1) s[i] = Sample(pic, x - r.x0, y - r.y0, c);
  }
  return s;
}

// The width is checked first so that the loop can't read past the end of the expected row. A
// failed ASSERT leaves only this function, so callers carry on unless they test for a fatal
// failure themselves.
void ExpectRow(const std::vector<int32_t>& expected, const CoefficientPlane& plane, uint32_t y, const char* what) {
  ASSERT_EQ(expected.size(), plane.width) << what;
  for (uint32_t x = 0; x < plane.width; ++x) ASSERT_EQ(expected[x], plane.at(x, y)) << what << " x=" << x << " y=" << y;
}

// kNoQuantiser passes the values through, which lets the same check serve the quantising and the
// raw members.
std::vector<int32_t> Quantised(std::vector<int32_t> v, uint32_t f) {
  if (f != kNoQuantiser)
    for (auto& x : v) x = model::Quantise(x, f);
  return v;
}

// Planes of a two-level component: level-2 low, level-2 high, level-1 high.
struct TwoLevelPlanes {
  // Low bands round up and high bands round down at both levels. For n = 37 level 1 splits into 19
  // and 18, and the 19 then into 10 and 9, so the planes are 10, 9 and 18 wide.
  TwoLevelPlanes(uint32_t n, uint32_t rows, uint32_t seed)
      : low2(((n + 1) / 2 + 1) / 2, rows, seed), high2((n + 1) / 2 / 2, rows, seed + 1), high1(n / 2, rows, seed + 2) {}
  // Rebuilds the level-1 low band from the signal, since no plane keeps it, and splits it again
  // for level 2. The factor applies to the level-1 high band only; both level-2 bands are expected
  // unquantised.
  void Expect(const std::vector<int32_t>& s, uint32_t y, uint32_t factor) const {
    const std::vector<int32_t> l1 = model::LowBand(s);
    ExpectRow(Quantised(model::HighBand(s), factor), high1, y, "level-1 high");
    ExpectRow(model::LowBand(l1), low2, y, "level-2 low");
    ExpectRow(model::HighBand(l1), high2, y, "level-2 high");
  }
  // The pointers refer to this object's own planes, so they must not be used after it is gone.
  std::vector<const std::vector<int16_t>*> Memory() const { return {&low2.memory, &high2.memory, &high1.memory}; }
  CoefficientPlane low2, high2, high1;
};

// Chroma planes start from half the width, rounded up. Each component uses three consecutive
// seeds, so offsets of 10 and 20 keep the nine seeds distinct.
struct FusedRun {
  FusedRun(uint32_t w, uint32_t h, uint32_t seed)
      : w(w), h(h), y(w, h, seed), cb((w + 1) / 2, h, seed + 10), cr((w + 1) / 2, h, seed + 20) {}
  using Odd = decltype(&mmxAnalysisA01);
  using Even = decltype(&mmxAnalysisA02);
  // The two Run overloads are told apart by the function pointer's type: Odd members take three
  // quantiser factors, in the order Y, Cb, Cr, and Even members take none.
  void Run(Odd fn, const Picture& pic, const Region& r, std::array<uint32_t, 3> f) {
    fn(y.low2.margin(), y.low2.pitch, y.high2.margin(), y.high2.pitch, y.high1.margin(), y.high1.pitch,
       cb.low2.margin(), cb.low2.pitch, cb.high2.margin(), cb.high2.pitch, cb.high1.margin(), cb.high1.pitch,
       cr.low2.margin(), cr.low2.pitch, cr.high2.margin(), cr.high2.pitch, cr.high1.margin(), cr.high1.pitch, w, h,
       pic.bytes.data(), pic.pitchUnits, f[0], f[1], f[2], r.x0, r.x1, r.y0, r.y1);
  }
  void Run(Even fn, const Picture& pic, const Region& r) {
    fn(y.low2.margin(), y.low2.pitch, y.high2.margin(), y.high2.pitch, y.high1.margin(), y.high1.pitch,
       cb.low2.margin(), cb.low2.pitch, cb.high2.margin(), cb.high2.pitch, cb.high1.margin(), cb.high1.pitch,
       cr.low2.margin(), cr.low2.pitch, cr.high2.margin(), cr.high2.pitch, cr.high1.margin(), cr.high1.pitch, w, h,
       pic.bytes.data(), pic.pitchUnits, r.x0, r.x1, r.y0, r.y1);
  }
  // Copies the planes in a fixed order, Y, Cb, Cr and within each low2, high2, high1, so two
  // results can be compared as wholes after the runs are gone.
  std::vector<std::vector<int16_t>> Memory() const {
    std::vector<std::vector<int16_t>> out;
    for (const TwoLevelPlanes* c : {&y, &cb, &cr})
      for (const auto* m : c->Memory()) out.push_back(*m);
    return out;
  }
  uint32_t w, h;
  TwoLevelPlanes y, cb, cr;
};

struct LumaRun {
  LumaRun(uint32_t w, uint32_t h, uint32_t seed) : w(w), h(h), y(w, h, seed) {}
  using Odd = decltype(&mmxAnalysisA11);
  using Even = decltype(&mmxAnalysisA12);
  void Run(Odd fn, const Picture& pic, const Region& r, uint32_t f) {
    fn(y.low2.margin(), y.low2.pitch, y.high2.margin(), y.high2.pitch, y.high1.margin(), y.high1.pitch, w, h,
       pic.bytes.data(), pic.pitchUnits, f, r.x0, r.x1, r.y0, r.y1);
  }
  void Run(Even fn, const Picture& pic, const Region& r) {
    fn(y.low2.margin(), y.low2.pitch, y.high2.margin(), y.high2.pitch, y.high1.margin(), y.high1.pitch, w, h,
       pic.bytes.data(), pic.pitchUnits, r.x0, r.x1, r.y0, r.y1);
  }
  uint32_t w, h;
  TwoLevelPlanes y;
};

// Only one level is split here. The planes come in low and high pairs for Y, Cb and Cr, so
// component c is found at 2c and 2c + 1. For w = 21 the widths are 11, 10, 6, 5, 6, 5.
struct ReducedRun {
  ReducedRun(uint32_t w, uint32_t h, uint32_t seed) : w(w), h(h) {
    const uint32_t c = (w + 1) / 2;
    for (uint32_t width : {(w + 1) / 2, w / 2, (c + 1) / 2, c / 2, (c + 1) / 2, c / 2})
      planes.emplace_back(width, h, seed++);
  }
  using Colour = decltype(&mmxAnalysisA21);
  using Luma = decltype(&mmxAnalysisA26);
  void Run(Colour fn, const Picture& pic, const Region& r) {
    auto& p = planes;
    fn(p[0].margin(), p[0].pitch, p[1].margin(), p[1].pitch, p[2].margin(), p[2].pitch, p[3].margin(), p[3].pitch,
       p[4].margin(), p[4].pitch, p[5].margin(), p[5].pitch, w, h, pic.bytes.data(), pic.pitchUnits, r.x0, r.x1, r.y0,
       r.y1);
  }
  // Luma members are handed the first pair only; the four chroma planes keep their starting
  // contents.
  void Run(Luma fn, const Picture& pic, const Region& r) {
    auto& p = planes;
    fn(p[0].margin(), p[0].pitch, p[1].margin(), p[1].pitch, w, h, pic.bytes.data(), pic.pitchUnits, r.x0, r.x1, r.y0,
       r.y1);
  }
  uint32_t w, h;
  std::vector<CoefficientPlane> planes;
};

// In each pair index 0 is the A member and index 1 the B member, which lets the tests pick a build
// by number.
struct FusedMembers {
  Layout layout;
  FusedRun::Odd odd[2];
  FusedRun::Even even[2];
  LumaRun::Odd lumaOdd[2];
  LumaRun::Even lumaEven[2];
  ReducedRun::Colour colour[2];
  ReducedRun::Luma luma[2];
};
// The member numbers don't follow one layout order across the stages: BGR has 01 and 02 in the
// fused stage but 17 and 18 in the luma stage. Each row must therefore be set by hand, and its
// layout decides how the test picture is packed.
const FusedMembers kMembers[] = {
    {Layout::kBgr,
     {mmxAnalysisA01, mmxAnalysisB01},
     {mmxAnalysisA02, mmxAnalysisB02},
     {mmxAnalysisA17, mmxAnalysisB17},
     {mmxAnalysisA18, mmxAnalysisB18},
     {mmxAnalysisA21, mmxAnalysisB21},
     {mmxAnalysisA29, mmxAnalysisB29}},
    {Layout::kBgr24,
     {mmxAnalysisA03, mmxAnalysisB03},
     {mmxAnalysisA04, mmxAnalysisB04},
     {mmxAnalysisA19, mmxAnalysisB19},
     {mmxAnalysisA20, mmxAnalysisB20},
     {mmxAnalysisA22, mmxAnalysisB22},
     {mmxAnalysisA30, mmxAnalysisB30}},
    {Layout::kRgb,
     {mmxAnalysisA05, mmxAnalysisB05},
     {mmxAnalysisA06, mmxAnalysisB06},
     {mmxAnalysisA13, mmxAnalysisB13},
     {mmxAnalysisA14, mmxAnalysisB14},
     {mmxAnalysisA23, mmxAnalysisB23},
     {mmxAnalysisA27, mmxAnalysisB27}},
    {Layout::kRgb24,
     {mmxAnalysisA07, mmxAnalysisB07},
     {mmxAnalysisA08, mmxAnalysisB08},
     {mmxAnalysisA15, mmxAnalysisB15},
     {mmxAnalysisA16, mmxAnalysisB16},
     {mmxAnalysisA24, mmxAnalysisB24},
     {mmxAnalysisA28, mmxAnalysisB28}},
    {Layout::kYuy2,
     {mmxAnalysisA09, mmxAnalysisB09},
     {mmxAnalysisA10, mmxAnalysisB10},
     {mmxAnalysisA11, mmxAnalysisB11},
     {mmxAnalysisA12, mmxAnalysisB12},
     {mmxAnalysisA25, mmxAnalysisB25},
     {mmxAnalysisA26, mmxAnalysisB26}},
};

// Each of the five layouts has a row in the table, so the last return only gives the function a
// value on every path.
const FusedMembers& MembersOf(Layout layout) {
  for (const FusedMembers& m : kMembers)
    if (m.layout == layout) return m;
  return kMembers[0];
}

const char* Name(Layout l) {
  switch (l) {
    case Layout::kRgb: return "RGB";
    case Layout::kBgr: return "BGR";
    case Layout::kRgb24: return "RGB24";
    case Layout::kBgr24: return "BGR24";
    case Layout::kYuy2: return "YUY2";
  }
  return "?";
}

// Runs after each test, even one cut short by a fatal assertion, so that operations installed by
// one test don't stay in force for the next.
class AnalysisFirstStageTest : public testing::Test {
 protected:
  void TearDown() override { SetAnalysisOpsForTest(nullptr); }
};

TEST_F(AnalysisFirstStageTest, ConstantPictures) {
  // The expected values are those of the level-2 low band, not of the converted pixel. They mostly
  // agree, but grey 128 converts to Cr = 899 - 754 - 147 = -2 and the filter's floors turn that
  // into -3, where it then stays at the second level.
  const struct {
    Layout layout;
    uint8_t r, g, b;
    int y, cb, cr;
  } cases[] = {{Layout::kBgr, 128, 128, 128, -35, -1, -3},
               {Layout::kRgb24, 0, 0, 0, -1792, 0, 0},
               {Layout::kBgr24, 255, 255, 255, 1710, -3, -3},
               {Layout::kYuy2, 128, 128, 128, 0, 0, 0},
               {Layout::kYuy2, 255, 128, 128, 2032, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.layout) << " " << int(c.r));
    const FusedMembers& m = MembersOf(c.layout);
    Picture pic(c.layout, 37, 6);
    pic.FillConstant(c.r, c.g, c.b);
    FusedRun run(37, 6, 1);
    run.Run(m.odd[0], pic, {0, 37, 0, 6}, {5000, 5000, 5000});
    for (int16_t v : run.y.low2.Nominal()) ASSERT_EQ(c.y, v);
    for (int16_t v : run.cb.low2.Nominal()) ASSERT_EQ(c.cb, v);
    for (int16_t v : run.cr.low2.Nominal()) ASSERT_EQ(c.cr, v);
    // The high-pass weights cancel, 18270 = 2 x (9687 + 943 - 1495), so a flat picture leaves 0 in
    // both high bands and the factor 5000 has no effect.
    for (const TwoLevelPlanes* p : {&run.y, &run.cb, &run.cr})
      for (const CoefficientPlane* band : {&p->high2, &p->high1})
        for (int16_t v : band->Nominal()) ASSERT_EQ(0, v);
    LumaRun luma(37, 6, 2);
    luma.Run(m.lumaOdd[0], pic, {0, 37, 0, 6}, 5000);
    EXPECT_EQ(run.y.low2.Nominal(), luma.y.low2.Nominal());
  }
  // Reduced scale: white converts to chroma -2, whose low band is -3.
  Picture white(Layout::kRgb, 21, 3);
  white.FillConstant(255, 255, 255);
  ReducedRun reduced(21, 3, 3);
  reduced.Run(mmxAnalysisA23, white, {0, 21, 0, 3});
  for (int16_t v : reduced.planes[0].Nominal()) EXPECT_EQ(1710, v);
  // The terms for a flat -2 floor to -2 and -2, then +1 and +1 from the two subtracted pairs, then
  // -1, which adds up to -3.
  for (int16_t v : reduced.planes[2].Nominal()) EXPECT_EQ(-3, v);
  for (int16_t v : reduced.planes[3].Nominal()) EXPECT_EQ(0, v);
}

// Every member against the whole-row model: random pictures (the fourth byte random too), odd and
// even widths, whole picture and a smaller region.
TEST_F(AnalysisFirstStageTest, MembersMatchTheRowModel) {
  const uint32_t h = 7;
  for (const FusedMembers& m : kMembers)
    for (uint32_t w : {17u, 37u, 38u, 48u, 49u, 64u})
      for (bool partial : {false, true}) {
        // Both horizontal edges of the smaller region are multiples of 4: w = 37 gives 4 to 32 and
        // w = 17 gives 4 to 12. Rows 2 to 4 are covered, so there are empty rows above and below.
        const Region r = partial ? Region{4, (w - 5) & ~3u, 2, 5} : Region{0, w, 0, h};
        SCOPED_TRACE(testing::Message() << Name(m.layout) << " W=" << w << (partial ? " region" : ""));
        Picture pic(m.layout, r.x1 - r.x0, r.y1 - r.y0);
        pic.FillRandom(w * 3 + partial);
        // The factors differ per component so that a mix-up between them shows. 8191 is the
        // largest whose fourfold, 32764, still fits a signed 16-bit value.
        const std::array<uint32_t, 3> f = {6000, 3000, 8191};
        FusedRun fused(w, h, w);
        // A and B members are mixed over the five calls: B for the quantising fused stage and the
        // reduced luma stage, A for the others.
        fused.Run(m.odd[1], pic, r, f);
        FusedRun raw(w, h, w + 1);
        raw.Run(m.even[0], pic, r);
        LumaRun luma(w, h, w + 2);
        luma.Run(m.lumaOdd[0], pic, r, f[0]);
        ReducedRun colour(w, h, w + 3), grey(w, h, w + 4);
        colour.Run(m.colour[0], pic, r);
        grey.Run(m.luma[1], pic, r);
        // Rows outside the region are checked too. Their signal is all 0, so the members must have
        // written zeros there over the seeded contents.
        for (uint32_t y = 0; y < h; ++y) {
          const std::vector<int32_t> s[3] = {Signal(pic, w, r, y, 0), Signal(pic, w, r, y, 1), Signal(pic, w, r, y, 2)};
          const TwoLevelPlanes* fusedPlanes[3] = {&fused.y, &fused.cb, &fused.cr};
          const TwoLevelPlanes* rawPlanes[3] = {&raw.y, &raw.cb, &raw.cr};
          for (int c = 0; c < 3; ++c) {
            fusedPlanes[c]->Expect(s[c], y, f[c]);
            rawPlanes[c]->Expect(s[c], y, kNoQuantiser);
            ExpectRow(model::LowBand(s[c]), colour.planes[2 * c], y, "reduced low");
            ExpectRow(model::HighBand(s[c]), colour.planes[2 * c + 1], y, "reduced high");
          }
          luma.y.Expect(s[0], y, f[0]);
          ExpectRow(model::LowBand(s[0]), grey.planes[0], y, "reduced luma low");
          ExpectRow(model::HighBand(s[0]), grey.planes[1], y, "reduced luma high");
          // The assertions sit in helpers and end only those, so this stops the whole test at the
          // first bad row instead of repeating the failure for the rest.
          if (testing::Test::HasFatalFailure()) return;
        }
      }
}

// The luma-only stage takes any even region edge (x0 = 2 is not a multiple of 4).
TEST_F(AnalysisFirstStageTest, LumaStageTakesEvenRegionEdges) {
  const Region r{2, 30, 1, 4};
  Picture pic(Layout::kBgr24, r.x1 - r.x0, r.y1 - r.y0);
  pic.FillRandom(99);
  LumaRun luma(33, 5, 4);
  luma.Run(mmxAnalysisA20, pic, r);
  // Rows 0 and 4 lie outside the region and must come out as 0.
  for (uint32_t y = 0; y < 5; ++y) luma.y.Expect(Signal(pic, 33, r, y, 0), y, kNoQuantiser);
}

// Every twin and both builds leave identical bytes in every plane, margins included, at the sizes
// the decoder uses: scale 0 for the full-resolution stages, scales 1 to 4 for the reduced stage.
TEST_F(AnalysisFirstStageTest, TwinsAndBuildsLeaveIdenticalBytes) {
  for (const PictureGeometry& g : DecoderPictures())
    for (Layout layout : {Layout::kBgr, Layout::kBgr24, Layout::kYuy2}) {
      const FusedMembers& m = MembersOf(layout);
      const uint32_t w = g.wl[0], h = g.hl[0];
      Picture pic(m.layout, w, h);
      pic.FillRandom(w + h);
      // Filled by the first build of the first twin allowed on this machine; each later result is
      // compared with it.
      std::vector<std::vector<int16_t>> reference;
      for (const AnalysisOpsTwin& twin : kAnalysisOpsTwins) {
        // Twins whose instruction set isn't allowed here are skipped, as running them could stop
        // the process.
        if (!kernelIsaAllowed(twin.isa)) continue;
        SetAnalysisOpsForTest(twin.fn);
        for (int build = 0; build < 2; ++build) {
          SCOPED_TRACE(testing::Message() << Name(m.layout) << " " << w << "x" << h << " " << twin.name << build);
          // The seeds are the same for each twin and build. Bytes that a member leaves alone then
          // match as well, and a stray write into a margin shows up as a difference.
          FusedRun run(w, h, 77);
          run.Run(m.odd[build], pic, {0, w, 0, h}, {4000, 5000, 6000});
          LumaRun luma(w, h, 78);
          luma.Run(m.lumaEven[build], pic, {0, w, 0, h});
          std::vector<std::vector<int16_t>> memory = run.Memory();
          for (const auto* mem : luma.y.Memory()) memory.push_back(*mem);
          for (uint32_t s = 1; s <= 4; ++s) {
            // The height index lags the width index by one, because these stages split only
            // horizontally. For the 720 x 288 field the sizes are 360 x 288, 180 x 144, 90 x 72
            // and 45 x 36.
            Picture small(m.layout, g.wl[s], g.hl[s - 1]);
            small.FillRandom(s);
            ReducedRun reduced(g.wl[s], g.hl[s - 1], 79);
            reduced.Run(m.colour[build], small, {0, g.wl[s], 0, g.hl[s - 1]});
            for (const auto& p : reduced.planes) memory.push_back(p.memory);
          }
          if (reference.empty()) reference = memory;
          // Compared as a bool so that a mismatch doesn't print whole planes; the trace names the
          // layout, size, twin and build.
          EXPECT_TRUE(memory == reference);
        }
      }
    }
}

}  // namespace
}  // namespace kvkernels
