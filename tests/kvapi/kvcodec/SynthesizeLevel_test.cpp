// Inverse lifting: the worked constant level, output conversions, band-row extension, odd sizes.
#include "kvapi/kvcodec/SynthesizeLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "kvapi/kvcodec/Fill_sse2.h"
#include "kvapi/kvcodec/cpuSimdLevel.h"

namespace {

// Four bands for a W x H level, each row followed by spare samples, LL filled with `ll`.
struct LevelBands {
  // The four spare samples per row give the kernels space for the continuation they write behind
  // each band row. For w = 15 the low bands have 8 samples at pitch 12, the high ones 7 at pitch
  // 11.
  LevelBands(int32_t w, int32_t h, int16_t ll, int16_t others = 0)
      : w(w),
        h(h),
        lowPitch((w + 1) / 2 + 4),
        highPitch(w / 2 + 4),
        LL(static_cast<size_t>(lowPitch) * ((h + 1) / 2), ll),
        LH(static_cast<size_t>(lowPitch) * (h / 2), others),
        HL(static_cast<size_t>(highPitch) * ((h + 1) / 2), others),
        HH(static_cast<size_t>(highPitch) * (h / 2), others) {}
  int32_t w, h, lowPitch, highPitch;
  std::vector<int16_t> LL, LH, HL, HH;
};

// Takes the level by reference, so a caller can inspect what the kernel wrote into the bands. The
// 0x7777 fill marks output samples that were left alone.
std::vector<int16_t> synth16(LevelBands& b, int32_t pitch) {
  std::vector<int16_t> out(static_cast<size_t>(pitch) * b.h, 0x7777);
  synthesizeLevel(b.LL.data(), b.lowPitch, b.LH.data(), b.lowPitch, b.HL.data(), b.highPitch, b.HH.data(), b.highPitch,
                  out.data(), pitch, b.w, b.h);
  return out;
}

std::vector<uint8_t> synthGrey(LevelBands& b, int32_t pitch) {
  std::vector<uint8_t> out(static_cast<size_t>(pitch) * b.h, 0x77);
  synthesizeLevelToGrey8(b.LL.data(), b.lowPitch, b.LH.data(), b.lowPitch, b.HL.data(), b.highPitch, b.HH.data(),
                         b.highPitch, out.data(), pitch, b.w, b.h);
  return out;
}

// The portable kernel rounds differently from the SSE2 one: odd columns come out as 159 on every
// row. In grey both values give 138, since 160 / 16 + 128 = 138 and 159 rounds to the same step.
TEST(SynthesizeLevel, ConstantLevelOfTheWorkedExample) {
  LevelBands b(8, 8, 160);
  const std::vector<int16_t> out = synth16(b, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(x % 2 == 0 ? 160 : 159, out[y * 8 + x]) << x << "," << y;
  LevelBands g(8, 8, 160);
  for (uint8_t v : synthGrey(g, 8)) EXPECT_EQ(138, v);
}

// The 16-bit plane keeps values beyond the 8-bit range, here within 2 of the input, and only the
// byte outputs clamp: 5000 / 16 is far above 127 and -3171 / 16 far below -128.
TEST(SynthesizeLevel, ZeroBandsAndClamping) {
  const struct {
    int16_t ll;
    int16_t plane;
    int8_t chroma;
    uint8_t grey;
  } cases[] = {{0, 0, 0, 128}, {5000, 5000, 127, 255}, {-3171, -3171, -128, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ll);
    LevelBands b(16, 8, c.ll);
    const std::vector<int16_t> plane = synth16(b, 16);
    for (int16_t s : plane) EXPECT_NEAR(c.plane, s, 2);
    LevelBands g(16, 8, c.ll);
    for (uint8_t v : synthGrey(g, 16)) EXPECT_EQ(c.grey, v);
    LevelBands k(16, 8, c.ll);
    // A pitch of 16 means 32 bytes per row, of which 16 are written; the other half must keep
    // 0x55.
    std::vector<int8_t> chroma(2 * 16 * 8, 0x55);
    synthesizeLevelToChroma8(k.LL.data(), k.lowPitch, k.LH.data(), k.lowPitch, k.HL.data(), k.highPitch, k.HH.data(),
                             k.highPitch, chroma.data(), 16, 16, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 32; ++x) EXPECT_EQ(x < 16 ? c.chroma : 0x55, chroma[y * 32 + x]);
  }
}

TEST(SynthesizeLevel, Yuy2CopiesChromaAndAdds128) {
  LevelBands b(16, 4, 0);
  // Chroma has half the luma width: eight samples per row, with rows 16 bytes apart because the
  // pitch of 8 counts 16-bit units.
  std::vector<int8_t> cb(2 * 8 * 4, 0x05), cr(2 * 8 * 4, static_cast<int8_t>(0xF0));
  std::vector<uint8_t> frame(2 * 16 * 4, 0);
  synthesizeLevelToYUY2(b.LL.data(), b.lowPitch, b.LH.data(), b.lowPitch, b.HL.data(), b.highPitch, b.HH.data(),
                        b.highPitch, cb.data(), 8, cr.data(), 8, frame.data(), 16, 16, 4);
  // Four bytes hold two pixels as luma, Cb, luma, Cr. Zero luma becomes 128, and 0xF0 plus 128
  // wraps to 0x70.
  for (size_t i = 0; i < frame.size(); i += 4) {
    EXPECT_EQ(128, frame[i]);
    EXPECT_EQ(0x85, frame[i + 1]);
    EXPECT_EQ(128, frame[i + 2]);
    EXPECT_EQ(0x70, frame[i + 3]);
  }
}

// The kernel extends a band row in place by reflecting about the last column, 15. High sample 8
// would be column 17, which reflects to 13, sample 6, hence 106; low sample 8 would be column 16,
// which reflects to 14, sample 7, hence 207.
TEST(SynthesizeLevel, BandRowsGetTheirMirroredContinuation) {
  LevelBands b(16, 4, 10);
  for (int i = 0; i < 8; ++i) b.HL[i] = static_cast<int16_t>(100 + i);
  for (int i = 0; i < 8; ++i) b.LL[i] = static_cast<int16_t>(200 + i);
  synth16(b, 16);
  EXPECT_EQ(106, b.HL[8]);
  EXPECT_EQ(105, b.HL[9]);
  EXPECT_EQ(207, b.LL[8]);
  EXPECT_EQ(206, b.LL[9]);
}

// Odd sizes: W = 15 writes 16 columns and leaves the rest; a constant level stays flat, and a
// level mirrored left to right synthesizes to the mirrored picture.
TEST(SynthesizeLevel, OddSizesAndSymmetry) {
  for (auto [w, h] : {std::pair{15, 9}, std::pair{5, 4}, std::pair{23, 36}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    LevelBands flat(w, h, 320);
    const int32_t pitch = w + 5;
    const std::vector<int16_t> out = synth16(flat, pitch);
    // Column 15 of a 15-wide level lies between w and `written`; it may hold anything, so neither
    // branch checks it.
    const int32_t written = 2 * ((w + 1) / 2);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < pitch; ++x) {
        if (x < w) {
          EXPECT_NEAR(320, out[y * pitch + x], 2) << x << "," << y;
        } else if (x >= written) {
          EXPECT_EQ(0x7777, out[y * pitch + x]) << x << "," << y;
        }
      }
  }
  // For an odd W the columns mirror about the centre: band sample n and (count - 1 - n) swap.
  LevelBands a(15, 8, 0), m(15, 8, 0);
  // A fixed seed keeps the random content repeatable on a given C library.
  std::srand(3);
  for (int y = 0; y < 4; ++y) {
    // With 15 columns, low sample n sits at column 2n and mirrors to 14 - 2n, sample 7 - n. High
    // sample n sits at 2n + 1 and mirrors to 13 - 2n, sample 6 - n.
    for (int n = 0; n < 8; ++n)
      a.LL[y * a.lowPitch + n] = m.LL[y * m.lowPitch + 7 - n] = static_cast<int16_t>(std::rand() % 2000 - 1000);
    for (int n = 0; n < 7; ++n)
      a.HL[y * a.highPitch + n] = m.HL[y * m.highPitch + 6 - n] = static_cast<int16_t>(std::rand() % 400 - 200);
    for (int n = 0; n < 8; ++n)
      a.LH[y * a.lowPitch + n] = m.LH[y * m.lowPitch + 7 - n] = static_cast<int16_t>(std::rand() % 400 - 200);
    for (int n = 0; n < 7; ++n)
      a.HH[y * a.highPitch + n] = m.HH[y * m.highPitch + 6 - n] = static_cast<int16_t>(std::rand() % 400 - 200);
  }
  // Equality is exact, with no tolerance: the arithmetic must treat left and right neighbours
  // alike, so a rounding that favours one side fails here.
  const std::vector<int16_t> pa = synth16(a, 16), pm = synth16(m, 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 15; ++x) EXPECT_EQ(pa[y * 16 + x], pm[y * 16 + 14 - x]) << x << "," << y;
}

TEST(Sse2Fill, WritesExactlyCountBytes) {
  alignas(16) uint8_t buffer[256];
  // A count of 0 must leave the buffer untouched, and 128 must stop exactly halfway through it.
  for (uint32_t count : {0u, 128u}) {
    std::fill(std::begin(buffer), std::end(buffer), 0x11);
    sse2Fill(static_cast<int8_t>(0xAB), buffer, count);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(i < count ? 0xAB : 0x11, buffer[i]) << i;
  }
}

TEST(CpuSimdLevel, Classification) {
  // These are the feature bits that CPUID leaf 1 returns in EDX.
  const uint32_t sse = 1u << 25, sse2 = 1u << 26, fxsr = 1u << 24;
  const struct {
    uint32_t family, features;
    bool saved;
    // Level 2 appears only for family 15 with all three bits and `saved` true; without `saved` it
    // drops to 1. Family 6 reaches 1 at best, and needs fxsr, sse and `saved` for it. Family 5, or
    // family 15 without sse2, gets 0.
    int level;
  } cases[] = {{15, sse | sse2 | fxsr, true, 2}, {15, sse | sse2 | fxsr, false, 1}, {6, fxsr | sse, true, 1},
               {6, fxsr | sse | sse2, true, 1},  {6, fxsr | sse, false, 0},         {6, sse, true, 0},
               {5, fxsr | sse | sse2, true, 0},  {15, sse | fxsr, true, 0}};
  // The family goes into bits 8 to 11, where the CPUID signature keeps it: 15 becomes 0xF00.
  for (const auto& c : cases)
    EXPECT_EQ(c.level, classifySimdLevel(c.family << 8, c.features, c.saved)) << c.family << " " << c.features;
  // The real CPU's level is unknown here, so the test asks only that two calls agree.
  EXPECT_EQ(cpuSimdLevel(), cpuSimdLevel());
}

}  // namespace
