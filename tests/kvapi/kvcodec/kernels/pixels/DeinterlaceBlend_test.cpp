// Interlace line filters: the comb decision and blend on woven pictures, the line schedule at the
// bottom, the packed forms, the median, and every twin against the reference.
#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/pixels/DeinterlaceBlend_twins.h"

namespace kvkernels {
namespace {

// Pitch of an owned 8-bit plane: (width + 32 + 63) rounded down to 64 bytes.
int PlanePitch8(int width) { return (width + 32 + 63) & ~63; }

// A planar 4:2:2 picture whose lines are set by value(plane, y); plane 0 luma, 1 and 2 chroma.
struct Planar {
  Planar(int w, int h, const std::function<uint8_t(int, int)>& value)
      : width(w), height(h), lumaPitch(PlanePitch8(w)), chromaPitch(PlanePitch8(w / 2)) {
    for (int p = 0; p < 3; ++p) {
      const int pitch = p == 0 ? lumaPitch : chromaPitch;
      planes[p].resize(static_cast<size_t>(pitch) * h);
      for (int y = 0; y < h; ++y) std::fill_n(planes[p].begin() + y * pitch, pitch, value(p, y));
    }
  }
  uint8_t At(int p, int x, int y) const {
    return planes[p][static_cast<size_t>(y) * (p == 0 ? lumaPitch : chromaPitch) + x];
  }
  // True when every sample of line y of plane p inside the width has value v.
  bool LineIs(int p, int y, uint8_t v) const {
    for (int x = 0; x < (p == 0 ? width : width / 2); ++x)
      if (At(p, x, y) != v) return false;
    return true;
  }
  void Blend(int t1, int t2) {
    deinterlaceBlend(planes[0].data(), lumaPitch, planes[1].data(), planes[2].data(), chromaPitch, width, height, t1,
                     t2);
  }
  int width, height, lumaPitch, chromaPitch;
  std::vector<uint8_t> planes[3];
};

uint8_t Woven(int y, uint8_t even, uint8_t odd) { return y % 2 == 0 ? even : odd; }

TEST(DeinterlaceBlend, WovenMotionIsBlendedFromLineTwoOn) {
  for (int height : {8, 9}) {
    SCOPED_TRACE(height);
    Planar pic(20, height, [](int p, int y) { return p == 0 ? Woven(y, 100, 140) : Woven(y, 50, 90); });
    pic.Blend(27, 25);  // M = 400 on every line, S = 1600 > 729
    EXPECT_TRUE(pic.LineIs(0, 0, 100));
    EXPECT_TRUE(pic.LineIs(1, 0, 50));
    for (int y = 1; y < height; ++y) {
      const bool decided = y % 2 == 0 && y < height - (height % 2);
      EXPECT_TRUE(pic.LineIs(0, y, decided || y % 2 == 1 ? 140 : 100)) << "luma line " << y;
      for (int p : {1, 2}) EXPECT_TRUE(pic.LineIs(p, y, decided || y % 2 == 1 ? 90 : 50)) << "chroma line " << y;
    }
  }
}

TEST(DeinterlaceBlend, StaticAndShortPicturesStay) {
  const struct {
    const char* what;
    int height, t1;
    std::function<uint8_t(int, int)> value;
  } cases[] = {{"vertical ramp", 12, 27, [](int, int y) { return static_cast<uint8_t>(20 + 8 * y); }},
               {"height 3", 3, 27, [](int, int y) { return Woven(y, 0, 255); }},
               {"small comb above t1", 10, 27, [](int, int y) { return Woven(y, 100, 102); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Planar pic(20, c.height, c.value), before = pic;
    pic.Blend(c.t1, 25);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(before.planes[p], pic.planes[p]);
  }
}

TEST(DeinterlaceBlend, ThresholdZeroBlendsAnyPositiveSum) {
  Planar pic(20, 10, [](int, int y) { return Woven(y, 100, 102); });  // M = 1, S = 4
  pic.Blend(0, 25);
  for (int y = 2; y < 10; y += 2) EXPECT_TRUE(pic.LineIs(0, y, 102)) << y;
}

// Height 4 decides line 2 alone, from 2 M(2) + M(1), and leaves lines 0, 1 and 3.
TEST(DeinterlaceBlend, HeightFourDecidesOnlyLineTwo) {
  const struct {
    uint8_t lines[4];
    uint8_t line2;
  } cases[] = {
      {{160, 160, 60, 160}, 160},  // S = 2 x 2500 - 381: blended
      {{200, 150, 100, 150}, 100}  // 2 M(2) = 1250 alone would blend; + M(1) = -1006 gives 244
  };
  for (const auto& c : cases) {
    Planar pic(20, 4, [&](int, int y) { return c.lines[y]; });
    pic.Blend(27, 25);
    for (int y = 0; y < 4; ++y) EXPECT_TRUE(pic.LineIs(0, y, y == 2 ? c.line2 : c.lines[y])) << "line " << y;
  }
}

// A packed picture: words of luma `even`/`odd` and chroma byte `ce`/`co` by line parity.
std::vector<uint8_t> PackedWoven(int pitch, int height, uint8_t even, uint8_t odd, uint8_t ce, uint8_t co) {
  std::vector<uint8_t> pic(static_cast<size_t>(pitch) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < pitch / 2; ++x) {
      pic[y * pitch + 2 * x] = Woven(y, even, odd);
      pic[y * pitch + 2 * x + 1] = Woven(y, ce, co);
    }
  return pic;
}

TEST(DeinterlaceBlendPacked, WholeWordsBlendAndLineZeroFollowsLineOne) {
  const int width = 20, height = 7, pitch = 2 * 32;
  const std::vector<uint8_t> src = PackedWoven(pitch, height, 100, 140, 10, 31);
  std::vector<uint8_t> expected(src.size());
  for (int y = 0; y < height; ++y) {
    const bool stays = y == height - 1 || (y % 2 == 1);
    for (int x = 0; x < pitch / 2; ++x) {
      expected[y * pitch + 2 * x] = stays ? src[y * pitch + 2 * x] : 140;
      expected[y * pitch + 2 * x + 1] = stays ? src[y * pitch + 2 * x + 1] : 31;
    }
  }
  std::vector<uint8_t> inPlace = src;
  deinterlaceBlendPacked(inPlace.data(), pitch, width, height, 27, 25);
  EXPECT_EQ(expected, inPlace);
  for (auto copy : {deinterlaceBlendPackedCopy, deinterlaceBlendPackedStream}) {
    std::vector<uint8_t> dst(src.size(), 0xEE);
    copy(src.data(), pitch, dst.data(), pitch, width, height, 27, 25);
    EXPECT_EQ(expected, dst);
  }
  std::vector<uint8_t> two = PackedWoven(pitch, 2, 100, 140, 10, 31), twoDst(two.size(), 0xEE);
  const std::vector<uint8_t> twoBefore = two;
  deinterlaceBlendPacked(two.data(), pitch, width, 2, 27, 25);
  EXPECT_EQ(twoBefore, two);
  deinterlaceBlendPackedCopy(two.data(), pitch, twoDst.data(), pitch, width, 2, 27, 25);
  EXPECT_EQ(twoBefore, twoDst);
}

TEST(MedianLines, OddLinesWithBothNeighboursTakeTheMedian) {
  for (int height : {4, 5}) {
    SCOPED_TRACE(height);
    // Lines 10, 200, 50, 30, 90: line 1 -> median(10, 200, 50) = 50, line 3 -> median(50, 30, 90) = 50.
    const uint8_t values[] = {10, 200, 50, 30, 90};
    Planar pic(20, height, [&](int, int y) { return values[y]; });
    medianLines(pic.planes[0].data(), pic.lumaPitch, pic.planes[1].data(), pic.planes[2].data(), pic.chromaPitch,
                pic.width, height);
    for (int p = 0; p < 3; ++p) {
      EXPECT_TRUE(pic.LineIs(p, 1, 50));
      EXPECT_TRUE(pic.LineIs(p, 3, height == 5 ? 50 : 30));
      EXPECT_TRUE(pic.LineIs(p, 2, 50));
    }
  }
}

// Rows mixing random bytes with combed and flat runs, so that both decisions occur.
std::vector<uint8_t> RandomRows(std::mt19937& rng, int lines, size_t bytes) {
  std::vector<uint8_t> rows(lines * bytes);
  for (size_t i = 0; i < bytes; ++i) {
    const uint32_t kind = rng() % 3, base = rng() % 256, swing = rng() % 80;
    for (int l = 0; l < lines; ++l)
      rows[l * bytes + i] = static_cast<uint8_t>(kind == 0   ? rng()
                                                 : kind == 1 ? (l % 2 ? base : (base + swing) % 256)
                                                             : base);
  }
  return rows;
}

TEST(DeinterlaceBlend, TwinsMatchTheReference) {
  std::mt19937 rng(175);
  const DeinterlaceOps& ref = kDeinterlaceScalar;
  for (const DeinterlaceTwin& twin : kDeinterlaceTwins) {
    if (!kernelIsaAllowed(twin.isa) || twin.fn == &ref) continue;
    const DeinterlaceOps& t = *twin.fn;
    for (int n : {2, 14, 16, 18, 62, 64, 66, 130, 722})
      for (int offset : {0, 1, 3})
        for (bool last : {false, true}) {
          const int t1 = static_cast<int>(rng() % 40), t2 = static_cast<int>(rng() % 140);
          const CombParams params = {static_cast<uint16_t>(4 * t2 * t2), static_cast<int16_t>(t1 * t1)};
          SCOPED_TRACE(testing::Message() << twin.name << " n=" << n << " offset=" << offset << " t2=" << t2);
          const size_t bytes = 2 * n + 32;
          const std::vector<uint8_t> src = RandomRows(rng, 4, bytes);
          std::vector<int16_t> workSeed(n + 16);
          for (auto& w : workSeed) w = static_cast<int16_t>(static_cast<int>(rng() % 3000) - 1500);
          auto row = [&](int l) { return src.data() + l * bytes + offset; };

          std::vector<int16_t> ma(n + 8, 7), mb(n + 8, 7);
          for (int stride : {1, 2}) {
            ref.measure(row(0), row(1), row(2), ma.data(), n, stride, params.k);
            t.measure(row(0), row(1), row(2), mb.data(), n, stride, params.k);
            ASSERT_EQ(ma, mb);
          }

          // Planar: luma rows 0..3 of src, chroma rows cb -1, 0, +1 and cr -1, 0, +1 in `chroma`.
          const size_t cbytes = n / 2 + 16;
          const std::vector<uint8_t> chroma = RandomRows(rng, 6, cbytes);
          std::vector<uint8_t> pa = src, pb = src, qa = chroma, qb = chroma;
          std::vector<int16_t> wa = workSeed, wb = workSeed;
          auto planar = [&](std::vector<uint8_t>& luma, std::vector<uint8_t>& c) {
            uint8_t* b = luma.data() + offset;
            uint8_t* q = c.data() + offset;
            return PlanarLine{b,
                              b + bytes,
                              b + 2 * bytes,
                              last ? nullptr : b + 3 * bytes,
                              q,
                              q + cbytes,
                              q + 2 * cbytes,
                              q + 3 * cbytes,
                              q + 4 * cbytes,
                              q + 5 * cbytes};
          };
          ref.planarLine(planar(pa, qa), wa.data(), n, params);
          t.planarLine(planar(pb, qb), wb.data(), n, params);
          ASSERT_EQ(pa, pb);
          ASSERT_EQ(qa, qb);
          ASSERT_EQ(wa, wb);

          for (bool inPlace : {false, true}) {
            std::vector<uint8_t> ka = src, kb = src, oa(bytes + offset, 0xEE), ob = oa;
            wa = workSeed, wb = workSeed;
            auto packed = [&](std::vector<uint8_t>& buf, std::vector<uint8_t>& out) {
              uint8_t* b = buf.data() + offset;
              return PackedLine{b, b + bytes, b + 2 * bytes, last ? nullptr : b + 3 * bytes,
                                inPlace ? b + bytes : out.data() + offset};
            };
            ref.packedLine(packed(ka, oa), wa.data(), n, params, false);
            t.packedLine(packed(kb, ob), wb.data(), n, params, !inPlace);
            ASSERT_EQ(ka, kb);
            ASSERT_EQ(oa, ob);
            ASSERT_EQ(wa, wb);
          }

          std::vector<uint8_t> da = src, db = src;
          ref.median(row(0), da.data() + bytes + offset, row(2), n);
          t.median(row(0), db.data() + bytes + offset, row(2), n);
          ASSERT_EQ(da, db);
          std::vector<uint8_t> ca(bytes + offset, 1), cb = ca;
          ref.copyRow(ca.data() + offset, row(1), n, false);
          t.copyRow(cb.data() + offset, row(1), n, true);
          ASSERT_EQ(ca, cb);
        }
  }
}

}  // namespace
}  // namespace kvkernels
