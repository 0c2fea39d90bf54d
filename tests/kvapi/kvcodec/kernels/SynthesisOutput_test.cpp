// Worked examples of the synthesis family: filter responses, rounding to bytes, colour conversion,
// window clipping and the in-place chroma plane.
#include "kvapi/kvcodec/kernels/SynthesisOutput.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "kvapi/kvcodec/kernels/SynthesisColour.h"
#include "tests/kvapi/kvcodec/kernels/SynthesisMembers.h"
#include "tests/support/SynthesisPlanes.h"

namespace kvkernels {
namespace {

// A level whose bands are zero except a constant LL.
SynLevel ConstantLevel(int w, int h, int16_t ll) {
  SynLevel level(w, h);
  level.ll.Fill(ll);
  level.lh.Fill(0);
  level.hl.Fill(0);
  level.hh.Fill(0);
  return level;
}

TEST(SynthesisLevel, ConstantLowBandLosesOneUnitPerPass) {
  for (int16_t ll : {int16_t{1600}, int16_t{-2048}}) {
    for (int w : {17, 24}) {
      SCOPED_TRACE(testing::Message() << "ll=" << ll << " w=" << w);
      SynLevel level = ConstantLevel(w, 9, ll);
      SynPlane out(w, 9);
      out.Randomise(3, 30000, 30000);
      mmxOutput01(SYN_BANDS(level), w, 9, out.base(), out.pitch());
      const int16_t expected = ll == 1600 ? 1598 : -2050;
      for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < w; ++x) ASSERT_EQ(expected, out.at(x, y)) << x << "," << y;
        // Filter values past the band edge fill the last step; nothing lies beyond it.
        for (int x = w; x < (w + 7) / 8 * 8; ++x) EXPECT_NE(30000, out.at(x, y)) << x << "," << y;
        EXPECT_EQ(30000, out.at((w + 7) / 8 * 8, y));
      }
    }
  }
}

TEST(SynthesisLevel, SingleCoefficientGivesSeparableLowPassResponse) {
  SynLevel level = ConstantLevel(32, 32, 0);
  level.ll.at(8, 8) = 4096;
  SynPlane out(32, 32);
  mmxOutput01(SYN_BANDS(level), 32, 32, out.base(), out.pitch());
  EXPECT_EQ(5092, out.at(16, 16));
  EXPECT_EQ(2700, out.at(15, 16));
  EXPECT_EQ(2700, out.at(17, 16));
  EXPECT_EQ(2699, out.at(16, 15));
  EXPECT_EQ(2699, out.at(16, 17));
  for (int dx : {-1, 1})
    for (int dy : {-1, 1}) EXPECT_EQ(1431, out.at(16 + dx, 16 + dy));
}

TEST(SynthesisLevel, OddAndEvenSizesMatchTheMirroredPicture) {
  // A level of w x h equals the inner part of the level of the mirrored, larger picture: the
  // bands of a mirrored picture are the mirrored bands, so the edge rules reproduce its samples.
  for (int w : {6, 7, 13, 16})
    for (int h : {6, 7, 9, 10}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      SynLevel small(w, h);
      small.ll.RandomiseNominal(w * 31 + h, -3000, 3000);
      small.lh.RandomiseNominal(w * 37 + h, -300, 300);
      small.hl.RandomiseNominal(w * 41 + h, -300, 300);
      small.hh.RandomiseNominal(w * 43 + h, -300, 300);
      SynPlane out(w, h);
      mmxOutput01(SYN_BANDS(small), w, h, out.base(), out.pitch());
      // Same level rebuilt one row and one column at a time from explicit mirrored bands.
      auto mirror = [](int i, int n) {
        while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
        return i;
      };
      auto band = [&](int x, int y) -> int16_t {  // interleaved band sample at full-resolution (x, y)
        x = mirror(x, w);
        y = mirror(y, h);
        SynPlane& p = (x & 1) ? ((y & 1) ? small.hh : small.hl) : ((y & 1) ? small.lh : small.ll);
        return p.at(x / 2, y / 2);
      };
      for (int y = 0; y < h; ++y) {
        int16_t row[2][64];
        for (int pass = 0; pass < 2; ++pass) {
          // Vertical synthesis of columns of parity `pass` at row y.
          for (int i = -6; i < (w + 1) / 2 + 6; ++i) {
            const int x = 2 * i + pass;
            auto l = [&](int k) { return band(x, 2 * (y / 2 + k)); };
            auto hb = [&](int k) { return band(x, 2 * (y / 2 + k) + 1); };
            row[pass][i + 6] = (y & 1) ? SynthesisOdd(l, hb, 0) : SynthesisEven(l, hb, 0);
          }
        }
        auto mirroredRow = [&](int pass, int i) {  // entry i of the mirrored line of w samples
          const int x = mirror(2 * i + pass, w);
          return row[x & 1][x / 2 + 6];
        };
        for (int x = 0; x < w; ++x) {
          auto l = [&](int k) { return mirroredRow(0, x / 2 + k); };
          auto hb = [&](int k) { return mirroredRow(1, x / 2 + k); };
          const int16_t expected = (x & 1) ? SynthesisOdd(l, hb, 0) : SynthesisEven(l, hb, 0);
          ASSERT_EQ(expected, out.at(x, y)) << x << "," << y;
        }
      }
    }
}

TEST(SynthesisBytes, EightBitFormRoundsWrapsAndSaturates) {
  const struct {
    int16_t v;
    int8_t y;
  } cases[] = {{2040, 127}, {-2056, -128}, {100, 6},      {0, 0},        {7, 0},     {8, 1},
               {-8, 0},     {-9, -1},      {32760, -128}, {32767, -128}, {2039, 127}};
  for (const auto& c : cases) EXPECT_EQ(c.y, EightBitForm(c.v)) << c.v;
}

TEST(SynthesisBytes, ChromaPlaneMemberStoresSignedBytes) {
  SynLevel level = ConstantLevel(10, 6, 1600);  // 1598 -> (1606 >> 4) = 100
  SynPlane out(16, 6);
  out.Randomise(5, 0, 0);
  mmxOutput02(SYN_BANDS(level), 10, 6, out.base(), out.pitch());
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 10; ++c) EXPECT_EQ(100, out.chroma(c, r)) << c << "," << r;
  EXPECT_EQ(0, out.chroma(16, 0));  // 8 * ceil(10 / 8) bytes per row
}

// Runs a one-level YUY2 writer over a w x h level and returns the frame rows.
TEST(SynthesisYuy2, GreyAndColourPairs) {
  SynLevel level = ConstantLevel(16, 6, 0);
  SynFrame grey(32, 6);
  mmxOutput03(SYN_BANDS(level), 16, 6, grey.bytes.data(), 16, 0, 6, 0, 16);
  for (uint8_t b : grey.bytes) ASSERT_EQ(128, b);

  SynPlane cb(16, 6), cr(16, 6);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) {
      cb.chroma(c, r) = -128;
      cr.chroma(c, r) = 127;
    }
  SynFrame colour(32, 6);
  mmxOutput04(SYN_BANDS(level), 16, 6, cb.base(), cb.pitch(), cr.base(), cr.pitch(), colour.bytes.data(), 16, 0, 6, 0,
              16);
  for (size_t i = 0; i < colour.bytes.size(); i += 4) {
    EXPECT_EQ(128, colour.bytes[i]);
    EXPECT_EQ(0, colour.bytes[i + 1]);
    EXPECT_EQ(128, colour.bytes[i + 2]);
    EXPECT_EQ(255, colour.bytes[i + 3]);
  }
}

TEST(SynthesisYuy2, WindowStoresWholePairs) {
  SynLevel level = ConstantLevel(13, 6, 0);
  {  // odd endColumn: the last pair written holds columns 12 and 13
    SynFrame fb(40, 6);
    mmxOutput03(SYN_BANDS(level), 13, 6, fb.bytes.data(), 20, 0, 6, 0, 13);
    for (int r = 0; r < 6; ++r) {
      for (int i = 0; i < 28; ++i) ASSERT_EQ(128, fb.row(r)[i]) << r << "," << i;
      for (int i = 28; i < 40; ++i) ASSERT_EQ(0xA5, fb.row(r)[i]);
    }
  }
  {  // a window from column 2: pair 2-3 first, rows 1 to 3 only
    SynFrame fb(40, 3);
    mmxOutput03(SYN_BANDS(level), 13, 6, fb.bytes.data(), 20, 1, 4, 2, 8);
    for (int r = 0; r < 3; ++r) {
      for (int i = 0; i < 12; ++i) ASSERT_EQ(128, fb.row(r)[i]);
      for (int i = 12; i < 40; ++i) ASSERT_EQ(0xA5, fb.row(r)[i]);
    }
  }
}

TEST(SynthesisYuy2, FourTwoZeroChromaStepsEveryOtherRow) {
  SynLevel level = ConstantLevel(8, 8, 0);
  SynPlane cb(8, 8), cr(8, 8);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      cb.chroma(c, r) = static_cast<int8_t>(10 * r);
      cr.chroma(c, r) = static_cast<int8_t>(-10 * r);
    }
  SynFrame fb(16, 5);
  mmxOutput05(SYN_BANDS(level), 8, 8, cb.base(), cb.pitch(), cr.base(), cr.pitch(), fb.bytes.data(), 8, 3, 8, 0, 8);
  for (int r = 3; r < 8; ++r) {
    EXPECT_EQ(128 + 10 * (r / 2), fb.row(r - 3)[1]) << r;
    EXPECT_EQ(128 - 10 * (r / 2), fb.row(r - 3)[3]) << r;
  }
}

TEST(SynthesisColour, WorkedPixels) {
  const struct {
    int16_t v;
    int8_t cb, cr;
    LumaGain gain;
    Rgb rgb;
  } cases[] = {
      {-1424, 0, -7, LumaGain::kBuildA, {16, 32, 27}},
      {-1424, 0, -7, LumaGain::kBuildB, {16, 33, 27}},
      {0, 0, 0, LumaGain::kBuildA, {130, 130, 130}},
      {0, 0, 0, LumaGain::kBuildB, {130, 130, 130}},
      {16 * (16 - 128), 0, 0, LumaGain::kBuildA, {0, 0, 0}},
      {16 * (235 - 128), 0, 0, LumaGain::kBuildA, {255, 255, 255}},
      {16 * (235 - 128), 0, 0, LumaGain::kBuildB, {255, 255, 255}},
      {-2048, 0, 100, LumaGain::kBuildA, {160, 0, 0}},  // yc = 0: chroma only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " " << int{c.cb} << " " << int{c.cr});
    const Rgb p = ColourPixel(c.v, c.cb, c.cr, c.gain);
    EXPECT_EQ(c.rgb.r, p.r);
    EXPECT_EQ(c.rgb.g, p.g);
    EXPECT_EQ(c.rgb.b, p.b);
  }
}

TEST(SynthesisColour, BuildBLumaTermIsOneHigherForFiftyFiveLevels) {
  int higher = 0;
  for (int y8 = 16; y8 < 256; ++y8) {
    const int16_t v = static_cast<int16_t>(16 * (y8 - 128));
    const int a = LumaTerm(v, LumaGain::kBuildA);
    const int b = LumaTerm(v, LumaGain::kBuildB);
    ASSERT_TRUE(b == a || b == a + 1) << y8;
    higher += b - a;
  }
  EXPECT_EQ(55, higher);
}

// A writer call on zero bands, X and chroma, with a constant LL.
void RunConstant(MemberCall& call, int16_t ll) {
  call.level.ll.Fill(ll);
  for (SynPlane* p : {&call.level.lh, &call.level.hl, &call.level.hh, &call.x, &call.cb, &call.cr}) p->Fill(0);
  for (int r = 0; r < call.h; ++r)
    for (int c = 0; c < call.outWidth; ++c) call.cb.chroma(c, r) = call.cr.chroma(c, r) = 0;
  call.RunWhole();
}

// Every pixel of every row is `pixel` and the rest of each row keeps its fill.
void ExpectPixels(MemberCall& call, const uint8_t* pixel) {
  const int bpp = call.member.bytesPerPixel;
  for (int r = 0; r < call.h; ++r) {
    const uint8_t* row = call.fb.row(r);
    for (int i = 0; i < call.outWidth * bpp; ++i) ASSERT_EQ(pixel[i % bpp], row[i]) << "row " << r << " byte " << i;
    for (size_t i = static_cast<size_t>(call.outWidth) * bpp; i < call.fb.rowBytes; ++i)
      ASSERT_EQ(0xA5, row[i]) << "row " << r << " byte " << i << " past the window";
  }
}

TEST(SynthesisWriters, ConstantLowBandGivesEveryGreyLevel) {
  for (const auto& c : kSynthesisMembers) {
    if (!c.writer() || c.chroma() || c.bytesPerPixel == 2) continue;
    SCOPED_TRACE(c.name);
    for (int v = 0; v < 256; v += 5) {
      SCOPED_TRACE(v);
      MemberCall call(c, c.twoStage() ? 10 : 20, 6);
      RunConstant(call, static_cast<int16_t>(16 * (v - 128)));
      const uint8_t y = static_cast<uint8_t>(v);
      const uint8_t pixel[4] = {y, y, y, static_cast<uint8_t>(c.bytesPerPixel == 4 ? 0 : y)};
      ExpectPixels(call, pixel);
    }
  }
}

TEST(SynthesisWriters, ColourBlackWhiteAndMidGrey) {
  // Luma 16 is black, 235 white, zero bands mid-grey 130, in both builds.
  for (const auto& c : kSynthesisMembers) {
    if (!c.rgbColour) continue;
    for (const auto& [v, rgb] : {std::pair{16, 0}, std::pair{235, 255}, std::pair{128, 130}}) {
      SCOPED_TRACE(testing::Message() << c.name << " luma " << v);
      MemberCall call(c, c.twoStage() ? 10 : 20, 6);
      RunConstant(call, static_cast<int16_t>(16 * (v - 128)));
      const uint8_t b = static_cast<uint8_t>(rgb);
      const uint8_t pixel[4] = {b, b, b, static_cast<uint8_t>(c.bytesPerPixel == 4 ? 0 : b)};
      ExpectPixels(call, pixel);
    }
  }
}

TEST(SynthesisWriters, WindowCutsTheFullPicture) {
  // Odd first rows and columns, a window inside one step and one ending mid-step: each stored row
  // is the window's part of the full picture's row, from the row start, and nothing else is written.
  const struct { int fr, er, fc, ec; } windows[] = {{3, 9, 3, 21}, {1, 2, 8, 16}, {0, 11, 9, 11}, {4, 7, 0, 27}};
  for (const auto& c : kSynthesisMembers) {
    if (!c.writer()) continue;
    for (const auto& win : windows) {
      const bool pairs = c.bytesPerPixel == 2;  // YUY2: whole pairs, even columns
      const int fc = pairs ? win.fc & ~1 : win.fc, ec = pairs ? (win.ec + 1) & ~1 : win.ec;
      SCOPED_TRACE(testing::Message() << c.name << " rows [" << win.fr << "," << win.er << ") columns [" << fc << ","
                                      << ec << ")");
      const int w = c.twoStage() ? 14 : 28, h = 11;
      MemberCall full(c, w, h), cut(c, w, h);
      full.Randomise(77);
      cut.Randomise(77);
      full.RunWhole();
      cut.Run(win.fr, win.er, fc, ec);
      const size_t stored = static_cast<size_t>(ec - fc) * c.bytesPerPixel;
      for (int r = 0; r < h; ++r) {
        const uint8_t* got = cut.fb.row(r);
        const int source = r + win.fr;
        for (size_t i = 0; i < cut.fb.rowBytes; ++i) {
          const bool inside = source < win.er && i < stored;
          const uint8_t want = inside ? full.fb.row(source)[fc * c.bytesPerPixel + i] : 0xA5;
          ASSERT_EQ(want, got[i]) << "frame row " << r << " byte " << i;
        }
      }
    }
  }
}

TEST(SynthesisTwoStage, ConstantLowBandFloorsOncePerStage) {
  SynLevel level = ConstantLevel(12, 7, 160);
  SynPlane x(12, 7);
  x.Fill(0);
  SynPlane out(2 * 12 + 12, 7);
  mmxOutput15(SYN_BANDS(level), x.base(), x.pitch(), 12, 7, out.base(), out.pitch());
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 24; ++c) ASSERT_EQ(157, out.at(c, r)) << c << "," << r;
}

TEST(SynthesisTwoStage, TopHighCoefficientChangesOneRow) {
  const int w = 16, h = 9, r0 = 4, k = 8;
  SynLevel level = ConstantLevel(w, h, 0);
  SynPlane x(w, h);
  x.Fill(0);
  x.at(k, r0) = 1600;
  SynPlane out(2 * w + 8, h);
  out.Fill(0);
  mmxOutput15(SYN_BANDS(level), x.base(), x.pitch(), w, h, out.base(), out.pitch());
  const int16_t response[] = {85, 55, -251, -854, 1929, -854, -251, 55, 85};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < 2 * w; ++c) {
      const int i = c - (2 * k - 3);
      const int16_t expected = (r == r0 && i >= 0 && i < 9) ? response[i] : 0;
      ASSERT_EQ(expected, out.at(c, r)) << c << "," << r;
    }
  // The same through the grey byte writer: s = 5, 3, -16, -53, 121, ...
  SynLevel again = ConstantLevel(w, h, 0);
  x.Fill(0);
  x.at(k, r0) = 1600;
  SynFrame fb(2 * w, h);
  mmxOutput24(SYN_BANDS(again), x.base(), x.pitch(), w, h, fb.bytes.data(), 2 * w, 0, h, 0, 2 * w);
  const uint8_t bytes[] = {133, 131, 112, 75, 249, 75, 112, 131, 133};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(bytes[i], fb.row(r0)[2 * k - 3 + i]);
  EXPECT_EQ(128, fb.row(r0 - 1)[2 * k]);
}

TEST(SynthesisTwoStage, TopLevelRebuildsRowsOfTheLevelBelow) {
  // Member 15 equals member 01 followed by a horizontal line of 2w samples over that output (w low
  // samples) and X's row (w high samples). Odd w takes the odd-length rule at position w.
  for (int w : {7, 8, 10, 13}) {
    SCOPED_TRACE(w);
    const int h = 9;
    SynLevel level(w, h), copy(w, h);
    for (SynLevel* l : {&level, &copy}) {
      l->ll.RandomiseNominal(1, -3000, 3000);
      l->lh.RandomiseNominal(2, -500, 500);
      l->hl.RandomiseNominal(3, -500, 500);
      l->hh.RandomiseNominal(4, -500, 500);
    }
    SynPlane x(w, h), low(w, h), out(2 * w + 8, h);
    x.RandomiseNominal(5, -500, 500);
    mmxOutput01(SYN_BANDS(copy), w, h, low.base(), low.pitch());
    mmxOutput15(SYN_BANDS(level), x.base(), x.pitch(), w, h, out.base(), out.pitch());
    const bool odd = (w & 1) != 0;
    for (int r = 0; r < h; ++r) {
      // Extended lines, entries -2 to w + 1.
      int16_t l[64], hb[64];
      for (int i = 0; i < w; ++i) {
        l[i + 2] = low.at(i, r);
        hb[i + 2] = x.at(i, r);
      }
      l[1] = l[3];
      l[0] = l[4];
      hb[1] = hb[2];
      hb[0] = hb[3];
      l[w + 2] = odd ? l[w] : l[w + 1];
      l[w + 3] = odd ? l[w - 1] : l[w];
      hb[w + 2] = odd ? hb[w + 1] : hb[w];
      hb[w + 3] = odd ? hb[w] : hb[w - 1];
      auto lf = [&](int i) { return l[i + 2]; };
      auto hf = [&](int i) { return hb[i + 2]; };
      for (int c = 0; c < 2 * w; ++c) {
        const int16_t want = (c & 1) ? SynthesisOdd(lf, hf, c / 2) : SynthesisEven(lf, hf, c / 2);
        ASSERT_EQ(want, out.at(c, r)) << c << "," << r;
      }
    }
  }
}

TEST(SynthesisTwoStage, ChromaPlaneIsMadeInPlace) {
  const int w = 8, h = 7;
  SynLevel level = ConstantLevel(w, h, 1600);  // every value 1600 - 3 = 1597 -> s = 100
  SynPlane x(w, h);
  x.Fill(0);
  mmxOutput16(SYN_BANDS(level), x.base(), x.pitch(), w, h, x.base(), x.pitch());
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < 2 * w; ++c) ASSERT_EQ(100, x.chroma(c, r)) << c << "," << r;
  // Byte row 0 sits in margin row -2 of the band's storage.
  EXPECT_EQ(100, reinterpret_cast<int8_t*>(&x.at(0, -2))[0]);
}

TEST(SynthesisBuilds, PlainAndNtLeaveTheSameBytes) {
  // Members come in pairs, plain first. The RGB colour writers of build B may be one higher in a
  // colour byte; every other byte of every plane and frame buffer, margins included, is the same.
  for (size_t i = 0; i + 1 < std::size(kSynthesisMembers); i += 2) {
    const MemberCase& plain = kSynthesisMembers[i];
    const MemberCase& nt = kSynthesisMembers[i + 1];
    SCOPED_TRACE(nt.name);
    ASSERT_TRUE(IsNt(nt) && !IsNt(plain));
    const int w = plain.twoStage() ? 13 : 27, h = 11;
    MemberCall a(plain, w, h), b(nt, w, h), again(plain, w, h);
    for (MemberCall* call : {&a, &b, &again}) {
      call->Randomise(99);
      call->RunWhole();
    }
    EXPECT_TRUE(a.Planes() == b.Planes());
    EXPECT_TRUE(a.Planes() == again.Planes());  // no hidden state
    EXPECT_TRUE(a.fb.bytes == again.fb.bytes);
    int higher = 0;
    for (size_t k = 0; k < a.fb.bytes.size(); ++k) {
      const int d = b.fb.bytes[k] - a.fb.bytes[k];
      ASSERT_TRUE(d == 0 || (plain.rgbColour && d == 1)) << "byte " << k << " differs by " << d;
      higher += d;
    }
    // Random colours reach the 55 luma levels where build B is higher.
    EXPECT_EQ(plain.rgbColour, higher > 0);
  }
}

}  // namespace
}  // namespace kvkernels
