// 16-bit lane lifting: its worked constant level, agreement with the portable kernels, and every
// twin against a lane-by-lane model of its arithmetic.
#include "kvapi/kvcodec/SynthesizeLevel_sse2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kvapi/kvcodec/LiftLevel_twins.h"
#include "kvapi/kvcodec/SynthesizeLevel.h"
#include "tests/kvapi/kvcodec/SaturatingLanesModel.h"

namespace {

// Four bands of a W x H level with room for the rounded-up widths; smooth random content.
struct Bands {
  // The vectors are sized through size(), which needs `pitch`, so the three integers must stay
  // declared before them. The random LL runs from -1500 to 1363, while the high bands stay within
  // -80..79 and are filled across their padding too.
  Bands(int32_t w, int32_t h, uint32_t seed, int16_t ll = 0)
      : w(w), h(h), pitch((w + 1) / 2 + 24), LL(size(h + 1)), LH(size(h)), HL(size(h + 1)), HH(size(h)) {
    std::srand(seed);
    for (int y = 0; y < (h + 1) / 2; ++y)
      for (int x = 0; x < (w + 1) / 2; ++x)
        LL[y * pitch + x] = seed == 0 ? ll : static_cast<int16_t>(400 * (x + y) % 3000 - 1500 + std::rand() % 64);
    if (seed != 0)
      for (auto* band : {&LH, &HL, &HH})
        for (int16_t& s : *band) s = static_cast<int16_t>(std::rand() % 160 - 80);
  }
  size_t size(int32_t rows) const { return static_cast<size_t>(pitch) * (rows / 2 + 1); }
  int32_t w, h, pitch;
  std::vector<int16_t> LL, LH, HL, HH;
};

using Plane16 = void (*)(int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t,
                         int32_t, int32_t);
using Grey = void (*)(int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, int16_t*, int32_t, uint8_t*, int32_t,
                      int32_t, int32_t);

// Taking the bands by value gives each kernel a private copy to write to, so the same const Bands
// can feed several kernels in turn.
std::vector<int16_t> run16(Plane16 fn, Bands b, int32_t pitch) {
  std::vector<int16_t> out(static_cast<size_t>(pitch) * b.h);
  fn(b.LL.data(), b.pitch, b.LH.data(), b.pitch, b.HL.data(), b.pitch, b.HH.data(), b.pitch, out.data(), pitch, b.w,
     b.h);
  return out;
}

std::vector<uint8_t> runGrey(Grey fn, Bands b, int32_t pitch) {
  std::vector<uint8_t> out(static_cast<size_t>(pitch) * b.h);
  fn(b.LL.data(), b.pitch, b.LH.data(), b.pitch, b.HL.data(), b.pitch, b.HH.data(), b.pitch, out.data(), pitch, b.w,
     b.h);
  return out;
}

TEST(SynthesizeLevelSse2, ConstantLevelOfTheWorkedExample) {
  // The lane model below reproduces these numbers: a level of 160 leaves 99 in even columns and
  // 102 in odd ones after the horizontal pass, and the vertical pass turns them into 160 and 164
  // on even rows and 160 on odd rows.
  const std::vector<int16_t> out = run16(synthesizeLevelSse2, Bands(8, 8, 0, 160), 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(y % 2 == 0 && x % 2 == 1 ? 164 : 160, out[y * 16 + x]) << x << "," << y;
}

TEST(SynthesizeLevelSse2, CloseToThePortableKernels) {
  for (auto [w, h] : {std::pair{16, 8}, std::pair{23, 36}, std::pair{45, 18}, std::pair{90, 73}, std::pair{15, 9}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const int32_t pitch = (w + 31) / 32 * 32;
    const Bands bands(w, h, static_cast<uint32_t>(w * h));
    const std::vector<int16_t> twin = run16(synthesizeLevelSse2, bands, pitch);
    const std::vector<int16_t> portable = run16(synthesizeLevel, bands, pitch);
    const std::vector<uint8_t> twinGrey = runGrey(synthesizeLevelToGrey8Sse2, bands, pitch);
    const std::vector<uint8_t> portableGrey = runGrey(synthesizeLevelToGrey8, bands, pitch);
    int differentBytes = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * pitch + x;
        EXPECT_EQ(0, twin[i] & 1) << x << "," << y;
        // One grey step is 16 plane units, so this bound and the bound of 1 on grey bytes express
        // the same closeness.
        EXPECT_NEAR(portable[i], twin[i], 16) << x << "," << y;
        EXPECT_NEAR(portableGrey[i], twinGrey[i], 1) << x << "," << y;
        differentBytes += portableGrey[i] != twinGrey[i];
      }
    EXPECT_LT(differentBytes, w * h / 5);
  }
}

TEST(SynthesizeLevelSse2, ChromaAndYuy2Conversions) {
  const struct {
    int16_t ll;
    int8_t chroma;
    uint8_t luma;
  } cases[] = {{0, 0, 128}, {5000, 127, 255}, {-3171, -128, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ll);
    Bands b(16, 4, 0, c.ll);
    std::vector<int8_t> chroma(2 * 16 * 4);
    synthesizeLevelToChroma8Sse2(b.LL.data(), b.pitch, b.LH.data(), b.pitch, b.HL.data(), b.pitch, b.HH.data(), b.pitch,
                                 chroma.data(), 16, 16, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_EQ(c.chroma, chroma[y * 32 + x]);
    // The conversion to YUY2 starts from fresh bands, as the chroma call above had writable access
    // to the first set.
    Bands f(16, 4, 0, c.ll);
    std::vector<int8_t> cb(2 * 32 * 4, 0x05), cr(2 * 32 * 4, static_cast<int8_t>(0xF0));
    alignas(16) uint8_t frame[2 * 32 * 4];
    synthesizeLevelToYUY2Sse2(f.LL.data(), f.pitch, f.LH.data(), f.pitch, f.HL.data(), f.pitch, f.HH.data(), f.pitch,
                              cb.data(), 32, cr.data(), 32, frame, 32, 16, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) {
        // Each pixel takes two bytes, luma then chroma, and a pitch of 32 pixels makes 64 bytes
        // per row. Even pixels carry the Cb byte and odd pixels the Cr byte.
        const uint8_t* pixel = frame + y * 64 + 2 * x;
        EXPECT_EQ(c.luma, pixel[0]);
        EXPECT_EQ(x % 2 == 0 ? 0x85 : 0x70, pixel[1]);
      }
  }
}

using namespace lanemodel;

// One band of random samples at an unaligned start; the last row ends where the forms may stop
// reading (the rounded-up width, or the two spare samples), so that ASan sees any read past it.
struct LaneBand {
  // The initialisers depend on the declaration order pitch, offset, samples. For width 8 and half
  // 8 a row may be read for max(8, 10) = 10 samples, and the pitch falls in 13..20. The last row
  // gets those 10 samples and no pitch padding, so `rows` must be at least 1.
  LaneBand(int32_t width, int32_t rows, int32_t half, std::mt19937& rng, int range)
      : pitch(std::max(half, width + 2) + 3 + static_cast<int32_t>(rng() % 8)),
        offset(static_cast<int32_t>(rng() % 8)),
        samples(static_cast<size_t>(pitch) * (rows - 1) + std::max(half, width + 2) + offset) {
    for (int16_t& s : samples) s = RandomSample(rng, range);
  }
  // The start is computed from the offset on each call and no pointer is stored, so a copied band
  // refers to its own samples.
  int16_t* at() { return samples.data() + offset; }
  int16_t get(int32_t x, int32_t y) const { return samples[offset + static_cast<size_t>(y) * pitch + x]; }
  int32_t pitch, offset;
  std::vector<int16_t> samples;
};

// Band samples per row once the width is rounded up to 16 columns: 45 columns become 48 and give
// 24, 16 give 8, 17 give 16.
inline int32_t LaneHalf(int32_t w) { return (w + 15) / 16 * 8; }

struct LaneLevel {
  // `rng` must stay declared before the bands, which draw from it in the order ll, lh, hl, hh; a
  // given seed therefore rebuilds the same level. Low bands take the extra column or row of an odd
  // size.
  LaneLevel(int32_t w, int32_t h, uint32_t seed, int lowRange, int highRange)
      : w(w),
        h(h),
        rng(seed),
        ll((w + 1) / 2, (h + 1) / 2, LaneHalf(w), rng, lowRange),
        lh((w + 1) / 2, h / 2, LaneHalf(w), rng, highRange),
        hl(w / 2, (h + 1) / 2, LaneHalf(w), rng, highRange),
        hh(w / 2, h / 2, LaneHalf(w), rng, highRange) {}
  int32_t w, h;
  std::mt19937 rng;
  LaneBand ll, lh, hl, hh;
};

// One row of the horizontal lifting: low band L and high band H into w columns.
std::vector<int16_t> ModelRow(const LaneBand& low, const LaneBand& high, int32_t y, int32_t w, bool oddRow,
                              bool lastOfOddHeight) {
  const int32_t lowW = (w + 1) / 2, highW = w / 2;
  std::vector<int16_t> e(lowW), o(highW);
  // Neighbours are looked up by column position, 2i for low and 2i + 1 for high samples.
  // Reflection at an edge has to keep the parity of the position, or the halving would pick a
  // wrong sample.
  auto E = [&](int32_t i) { return e[Mirror(2 * i, w) / 2]; };
  auto O = [&](int32_t i) { return o[(Mirror(2 * i + 1, w) - 1) / 2]; };
  // The raw high samples go in first because the first low step needs them unscaled on both sides.
  for (int32_t i = 0; i < highW; ++i) o[i] = high.get(i, y);
  for (int32_t i = 0; i < lowW; ++i) {
    const int16_t x = low.get(i, y), sum = Add(O(i - 1), O(i));
    // On an even row 160 gives Hi(320, 24794) = 121, the fraction being dropped.
    e[i] = oddRow ? Sub(x, Hi(Dbl(sum), 19206)) : Sub(Hi(Dbl(x), 24794), Hi(sum, 29066));
  }
  // Safe to do in place: each o[i] depends on its own old value and on the low samples only. With
  // both neighbours at 121 and a zero high sample the result is 0 - Hi(242, 28931) = -106.
  for (int32_t i = 0; i < highW; ++i) {
    const int16_t sum = Add(E(i), E(i + 1));
    o[i] = oddRow ? Sub(Hi(Dbl(o[i]), 21653), Hi(sum, 28931)) : Sub(static_cast<int16_t>(o[i] >> 1), Hi(sum, 28931));
  }
  // Subtracting a product with a negative factor is not the same as adding one with a positive
  // factor, since Hi rounds down. For a sum of -212, Hi(-212, -6944) is 22 and 121 becomes 99;
  // adding Hi(-212, 6944) = -23 would give 98.
  for (int32_t i = 0; i < lowW; ++i) e[i] = Sub(e[i], Hi(Add(O(i - 1), O(i)), -6944));
  for (int32_t i = 0; i < highW; ++i) {
    const int16_t twice = Dbl(Add(E(i), E(i + 1)));
    // The last row of an odd height rounds the other way. For 99 on both sides `twice` is 396: the
    // usual form adds 157 and gives 2 * (-106 + 157) = 102, the other adds 158 and gives 104.
    o[i] = Dbl(lastOfOddHeight ? Sub(o[i], Hi(twice, -25987)) : Add(o[i], Hi(twice, 25987)));
  }
  std::vector<int16_t> row(w);
  for (int32_t x = 0; x < w; ++x) row[x] = x % 2 ? o[x / 2] : e[x / 2];
  return row;
}

// The whole level, step by step over full columns: w x h values, row-major.
std::vector<int16_t> ModelLevel(const LaneLevel& l) {
  // An odd height has one more even row than odd rows: h = 5 gives three and two.
  const int32_t w = l.w, h = l.h, lowH = (h + 1) / 2, highH = h / 2;
  using Rows = std::vector<std::vector<int16_t>>;
  Rows odd(highH), even(lowH);
  for (int32_t r = 0; r < highH; ++r) odd[r] = ModelRow(l.lh, l.hh, r, w, true, false);
  for (int32_t r = 0; r < lowH; ++r) even[r] = ModelRow(l.ll, l.hl, r, w, false, h % 2 == 1 && r == lowH - 1);
  // Rows reflect at the top and bottom just as columns do, again through their position in the
  // full picture.
  auto EvenAt = [&](const Rows& rows, int32_t r) -> const std::vector<int16_t>& { return rows[Mirror(2 * r, h) / 2]; };
  auto OddAt = [&](const Rows& rows, int32_t r) -> const std::vector<int16_t>& {
    return rows[(Mirror(2 * r + 1, h) - 1) / 2];
  };
  // Each vertical step writes to its own copy, so a step reads its neighbours as the previous step
  // left them, whatever the loop order.
  Rows even1 = even, odd2 = odd, even3 = even;
  for (int32_t r = 0; r < lowH; ++r)
    for (int32_t x = 0; x < w; ++x) {
      // Odd columns add a product with the negated factor, which rounds differently: for a sum of
      // 1 even columns subtract 0, while odd columns add -1.
      const int16_t sum = Add(OddAt(odd, r - 1)[x], OddAt(odd, r)[x]), s = even[r][x];
      even1[r][x] = x % 2 ? Add(s, Hi(sum, -29066)) : Sub(s, Hi(sum, 29066));
    }
  for (int32_t r = 0; r < highH; ++r)
    for (int32_t x = 0; x < w; ++x) {
      const int16_t s = even1[r][x];
      // The last odd row of an even height has no even row below it, so its upper neighbour counts
      // twice: 99 shifted left by 2 is 396, the same as 2 * (99 + 99). Then 0 - Hi(396, 28931) =
      // -174.
      const bool last = h % 2 == 0 && r == highH - 1;
      const int16_t operand = last ? Shl(s, 2) : Dbl(Add(s, EvenAt(even1, r + 1)[x]));
      odd2[r][x] = Sub(odd[r][x], Hi(operand, 28931));
    }
  // Finishes the even rows: in even columns 99 + Hi(-348, 3472) = 99 - 19 = 80, doubled to 160; in
  // odd columns 102 - 20 = 82, doubled to 164.
  for (int32_t r = 0; r < lowH; ++r)
    for (int32_t x = 0; x < w; ++x)
      even3[r][x] = Dbl(Add(even1[r][x], Hi(Add(OddAt(odd2, r - 1)[x], OddAt(odd2, r)[x]), 3472)));
  std::vector<int16_t> out(static_cast<size_t>(w) * h);
  for (int32_t r = 0; r < lowH; ++r) std::copy(even3[r].begin(), even3[r].end(), out.begin() + 2 * r * w);
  for (int32_t r = 0; r < highH; ++r)
    for (int32_t x = 0; x < w; ++x) {
      // Needs the finished, already doubled even rows on both sides. Even columns: 2 * (160 + 160)
      // = 640 contributes 254, and -174 + 254 = 80 gives 160. Odd columns: 656 contributes 260,
      // and -180 + 260 = 80 gives 160 as well.
      const int16_t twice = Dbl(Add(even3[r][x], EvenAt(even3, r + 1)[x])), d = odd2[r][x];
      out[static_cast<size_t>(2 * r + 1) * w + x] = Dbl(x % 2 ? Add(d, Hi(twice, 25987)) : Sub(d, Hi(twice, -25987)));
    }
  return out;
}

constexpr int16_t kGuard16 = 0x7A5A;
constexpr int8_t kGuard8 = 0x5A;

// Odd sizes, the decoder's, and even widths whose row ends fall at or next to a register's end.
const struct {
  int32_t w, h;
} kLaneSizes[] = {{5, 4},   {14, 6},    {16, 8},    {17, 5},    {23, 36},  {30, 11}, {31, 9},
                  {33, 7},  {45, 18},   {45, 36},   {45, 72},   {61, 13},  {90, 72}, {90, 144},
                  {99, 30}, {180, 144}, {180, 288}, {360, 144}, {360, 288}};
const std::pair<int, int> kLaneRanges[] = {{3000, 160}, {65536, 65536}, {0, 0}};  // ordinary, saturating, limits

// Expands to the eight leading arguments of the kernels, pointer then pitch for each band, and
// evaluates its argument eight times, so pass a plain variable.
#define KV_LANE_BANDS(l) \
  (l).ll.at(), (l).ll.pitch, (l).lh.at(), (l).lh.pitch, (l).hl.at(), (l).hl.pitch, (l).hh.at(), (l).hh.pitch

// The 16-bit and chroma forms equal the model on random bands of odd sizes and the decoder's level
// sizes, and write nothing past their rounded-up rows.
TEST(SynthesizeLevelSse2, FollowsTheLaneModel) {
  uint32_t seed = 1;
  for (const auto& size : kLaneSizes)
    for (const auto& [lowRange, highRange] : kLaneRanges) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " range " << highRange);
      // The copy is taken, and the model run, before any kernel gets writable pointers to the
      // bands.
      LaneLevel level(size.w, size.h, ++seed, lowRange, highRange), copy = level;
      const std::vector<int16_t> expected = ModelLevel(level);
      // Kernels may fill up to a multiple of 16 columns: for 45 columns `lanes` is 48 and the
      // pitch 53, which leaves five guard samples per row.
      const int32_t lanes = (size.w + 15) / 16 * 16, pitch = lanes + 5;
      std::vector<int16_t> out(static_cast<size_t>(pitch) * size.h + 8, kGuard16);
      // The chroma pitch is in 16-bit units, so rows lie 2 * pitch bytes apart and everything from
      // byte `lanes` on must keep its guard.
      std::vector<int8_t> chroma(2 * out.size(), kGuard8);
      synthesizeLevelSse2(KV_LANE_BANDS(level), out.data(), pitch, size.w, size.h);
      synthesizeLevelToChroma8Sse2(KV_LANE_BANDS(copy), chroma.data(), pitch, size.w, size.h);
      for (int32_t y = 0; y < size.h; ++y) {
        const size_t row = static_cast<size_t>(y) * pitch;
        for (int32_t x = 0; x < size.w; ++x) {
          const int16_t v = expected[static_cast<size_t>(y) * size.w + x];
          ASSERT_EQ(v, out[row + x]) << x << "," << y;
          // Rounds to the nearest sixteenth and clamps: 164 becomes 172 >> 4 = 10.
          ASSERT_EQ(std::clamp(Add(v, 8) >> 4, -128, 127), chroma[2 * row + x]) << x << "," << y;
        }
        for (int32_t x = lanes; x < pitch; ++x) ASSERT_EQ(kGuard16, out[row + x]) << x << "," << y;
        for (int32_t x = lanes; x < 2 * pitch; ++x) ASSERT_EQ(kGuard8, chroma[2 * row + x]) << x << "," << y;
      }
      for (size_t i = static_cast<size_t>(pitch) * size.h; i < out.size(); ++i) ASSERT_EQ(kGuard16, out[i]);
      for (size_t i = 2 * static_cast<size_t>(pitch) * size.h; i < chroma.size(); ++i) ASSERT_EQ(kGuard8, chroma[i]);
    }
}

// Each twin of the lifting core finishes rows 0 .. h - 1 in order, each equal to the model: handed
// over one or two at a time, or written straight into a plane and nothing past its rounded-up rows.
TEST(SynthesizeLevelSse2, EveryTwinFollowsTheLaneModel) {
  uint32_t seed = 100;
  for (const LiftLevelTwin& twin : kLiftLevelTwins) {
    // A twin the running CPU cannot execute is passed over without failing the test.
    if (!kernelIsaAvailable(twin.isa)) continue;
    for (const auto& size : kLaneSizes)
      for (const auto& [lowRange, highRange] : kLaneRanges) {
        SCOPED_TRACE(testing::Message() << twin.name << " " << size.w << "x" << size.h << " range " << highRange);
        LaneLevel level(size.w, size.h, ++seed, lowRange, highRange), copy = level;
        const std::vector<int16_t> expected = ModelLevel(level);
        const int32_t lanes = (size.w + 15) / 16 * 16, pitch = lanes + 3;
        int32_t next = 0;
        // `next` counts the rows seen, so a skipped, repeated or reordered row fails here. A
        // failed ASSERT leaves only this lambda, and the test carries on.
        auto check = [&](int32_t y, const int16_t* row) {
          ASSERT_EQ(next++, y);
          for (int32_t x = 0; x < size.w; ++x)
            ASSERT_EQ(expected[static_cast<size_t>(y) * size.w + x], row[x]) << x << "," << y;
        };
        // `second` is null when a row is handed over alone.
        auto rows = [&](int32_t y, const int16_t* row, const int16_t* second) {
          check(y, row);
          if (second) check(y + 1, second);
        };
        // LiftBands takes the four pointers first and then the four pitches, unlike the
        // interleaved kernel arguments.
        auto bands = [](LaneLevel& l) {
          return LiftBands{l.ll.at(), l.lh.at(), l.hl.at(), l.hh.at(), l.ll.pitch, l.lh.pitch, l.hl.pitch, l.hh.pitch};
        };
        twin.fn(bands(level), size.w, size.h, lanes, LiftTarget::to(RowSink::of(rows)));
        // Catches a twin that stops early, which the checks per row would not notice.
        EXPECT_EQ(size.h, next);
        std::vector<int16_t> plane(static_cast<size_t>(pitch) * size.h + 8, kGuard16);
        twin.fn(bands(copy), size.w, size.h, lanes, LiftTarget::into(plane.data(), pitch));
        // The loop has no step of its own: check() advances `next`.
        for (next = 0; next < size.h;) check(next, plane.data() + static_cast<size_t>(next) * pitch);
        for (size_t i = 0; i < plane.size(); ++i)
          if (i >= static_cast<size_t>(pitch) * size.h || i % pitch >= static_cast<size_t>(lanes)) {
            ASSERT_EQ(kGuard16, plane[i]) << i;
          }
      }
  }
}

}  // namespace
