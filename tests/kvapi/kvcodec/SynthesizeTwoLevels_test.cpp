// Two-level synthesis, portable and SSE2: the worked pictures, row extents and spare samples, the
// chroma members writing over their own high band, how far the two arithmetics part, and the SSE2
// members as the SSE2 level followed by the SSE2 level-1 rows.
#include "kvapi/kvcodec/SynthesizeTwoLevels.h"
#include "kvapi/kvcodec/SynthesizeLevel_sse2.h"
#include "kvapi/kvcodec/SynthesizeTwoLevels_sse2.h"
#include "kvapi/kvcodec/kernels/LevelOneRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A band of `width` x `height` samples with room for the two spare samples after each row.
struct Band {
  // The pitch is width + 2 rounded up to 8, plus 8 more: a width of 9 gives 16 + 8 = 24. It must
  // stay declared before `samples`, whose size is computed from it. The extra row keeps the
  // storage non-empty when the height is 0.
  Band(int32_t width, int32_t height, int16_t value = 0)
      : pitch((width + 2 + 7) / 8 * 8 + 8), samples(static_cast<size_t>(pitch) * (height + 1), value) {}
  int16_t* at(int32_t row) { return samples.data() + static_cast<size_t>(row) * pitch; }
  int32_t pitch;
  std::vector<int16_t> samples;
};

// The five bands of an output of w x h: level-2 LL, LH, HL, HH of the n x h low band, and X.
struct Bands {
  // `n` must stay the first member, because the sizes of the other bands are taken from it. For 33
  // x 9, n is 17, LL is 9 x 5, LH 9 x 4, HL 8 x 5, HH 8 x 4 and X 16 x 9.
  Bands(int32_t w, int32_t h, int16_t llValue = 0)
      : n((w + 1) / 2),
        ll((n + 1) / 2, (h + 1) / 2, llValue),
        lh((n + 1) / 2, h / 2),
        hl(n / 2, (h + 1) / 2),
        hh(n / 2, h / 2),
        x(w - n, h) {}
  // Values run from -600 to 599. The whole storage is filled, row gaps and spare samples included,
  // so a spare that a member reads without writing it first holds noise rather than zero.
  void Randomise(uint32_t seed) {
    std::mt19937 rng(seed);
    for (Band* b : {&ll, &lh, &hl, &hh, &x})
      for (auto& s : b->samples) s = static_cast<int16_t>(static_cast<int>(rng() % 1200) - 600);
  }
  int32_t n;
  Band ll, lh, hl, hh, x;
};

// Expands to ten arguments and repeats `b` in each, so pass a plain variable and not an expression
// with side effects.
#define BANDS(b)                                                                                                  \
  (b).ll.at(0), (b).ll.pitch, (b).lh.at(0), (b).lh.pitch, (b).hl.at(0), (b).hl.pitch, (b).hh.at(0), (b).hh.pitch, \
      (b).x.at(0), (b).x.pitch

constexpr int8_t kUnwritten = 0x5A;

TEST(SynthesizeTwoLevels, FlatAndZeroLowBands) {
  const struct {
    int16_t ll;
    int16_t samples[4];
    int8_t chroma;
    uint8_t grey;
  } cases[] = {{0, {0, 0, 0, 0}, 0, 128}, {160, {160, 159, 159, 159}, 10, 138}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ll);
    const int32_t w = 16, h = 8;
    Bands b(w, h, c.ll);
    std::vector<int16_t> plane(16 * h);
    synthesizeTwoLevels(BANDS(b), w, h, plane.data(), 16);
    // The plane pitch of 16 is a multiple of 4, so i % 4 is also the column modulo 4 in every row.
    for (int32_t i = 0; i < 16 * h; ++i) ASSERT_EQ(c.samples[i % 4], plane[i]) << i;
    // Pitches count 16-bit samples even for 8-bit output, so a chroma row takes 32 bytes here.
    std::vector<int8_t> chroma(2 * 16 * h, kUnwritten);
    synthesizeTwoLevelsToChroma8(BANDS(b), w, h, chroma.data(), 16);
    std::vector<uint8_t> grey(16 * h), yuy2(2 * 16 * h);
    // This member takes the output and its pitch before the width and height, unlike the other
    // calls here.
    synthesizeTwoLevelsToGrey8(BANDS(b), grey.data(), 16, w, h);
    // The chroma inputs are signed and come out offset by 128: 5 becomes 133 (0x85) and -16
    // becomes 112 (0x70).
    const std::vector<int8_t> cb(2 * 8 * h, 0x05), cr(2 * 8 * h, static_cast<int8_t>(0xF0));
    synthesizeTwoLevelsToYUY2(BANDS(b), w, h, cb.data(), 8, cr.data(), 8, yuy2.data(), 16);
    for (int32_t r = 0; r < h; ++r)
      for (int32_t i = 0; i < 16; ++i) {
        // The 8-bit value is (sample + 8) >> 4, so 160 and 159 both give 10, and the grey output
        // adds 128 to make 138.
        ASSERT_EQ(c.chroma, chroma[2 * 16 * r + i]);
        ASSERT_EQ(kUnwritten, chroma[2 * 16 * r + 16 + i]);  // the second half of each 16-bit row
        ASSERT_EQ(c.grey, grey[16 * r + i]);
      }
    // Each group of four bytes holds two pixels: luma, Cb, luma, Cr.
    for (size_t k = 0; k < yuy2.size(); k += 4) {
      ASSERT_EQ(c.grey, yuy2[k]);
      ASSERT_EQ(0x85, yuy2[k + 1]);
      ASSERT_EQ(c.grey, yuy2[k + 2]);
      ASSERT_EQ(0x70, yuy2[k + 3]);
    }
  }
}

TEST(SynthesizeTwoLevels, LevelOneHasNoVerticalStep) {
  Bands b(16, 8);
  // High sample 3 belongs to output column 2 * 3 + 1 = 7, which is where the peak of 77 stands
  // below.
  b.x.at(0)[3] = 64;
  // The preset of 99 makes the zeros expected in rows 1 to 7 prove that those rows were written.
  std::vector<int16_t> plane(16 * 8, 99);
  synthesizeTwoLevels(BANDS(b), 16, 8, plane.data(), 16);
  const std::vector<int16_t> row0 = {0, 0, 0, 4, 3, -10, -34, 77, -34, -10, 3, 4, 0, 0, 0, 0};
  EXPECT_EQ(row0, std::vector<int16_t>(plane.begin(), plane.begin() + 16));
  EXPECT_EQ(std::vector<int16_t>(16 * 7, 0), std::vector<int16_t>(plane.begin() + 16, plane.end()));
}

TEST(SynthesizeTwoLevels, RowExtentsAndSpareSamples) {
  const struct { int32_t w, h; } cases[] = {{9, 4}, {16, 8}, {33, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Bands b(c.w, c.h);
    b.Randomise(static_cast<uint32_t>(c.w));
    const int32_t nh = c.w - b.n, pitch = 48;
    // Copied before the call, because the call stores the spare samples into the X band itself.
    std::vector<int16_t> x0(b.x.at(0), b.x.at(0) + nh);
    std::vector<int16_t> plane(static_cast<size_t>(pitch) * (c.h + 1), 0x7777);
    synthesizeTwoLevels(BANDS(b), c.w, c.h, plane.data(), pitch);
    // An odd width is written one column further: 9 gives n = 5 and 10 columns, while 16 gives
    // exactly 16.
    const int32_t written = 2 * b.n;
    // The comparison works both ways: a sample inside the extent must have lost the marker and one
    // outside must still hold it, including the whole extra row after the last. It relies on no
    // output being equal to 0x7777.
    for (int32_t r = 0; r <= c.h; ++r)
      for (int32_t i = 0; i < pitch; ++i)
        ASSERT_EQ(r < c.h && i < written, plane[r * pitch + i] != 0x7777) << "row " << r << " col " << i;
    // Mirror about the last sample: the spares repeat the high samples before the end.
    const int32_t spare1 = c.w % 2 == 0 ? nh - 2 : nh - 1, spare2 = spare1 - 1;
    // For w = 16 there are 8 high samples and the last column is a high one, so the spares repeat
    // samples 6 and 5. For w = 9 there are 4 and the last column is a low one, so they repeat 3
    // and 2.
    EXPECT_EQ(x0[spare1], b.x.at(0)[nh]);
    EXPECT_EQ(x0[spare2], b.x.at(0)[nh + 1]);
  }
}

TEST(SynthesizeTwoLevels, ChromaOverItsHighBandGivesTheSamePlane) {
  const int32_t w = 33, h = 9, pitch = 64;
  Bands separate(w, h);
  separate.Randomise(7);
  // Copied before either call, since a call changes the bands it is given.
  Bands inPlace = separate;
  std::vector<int8_t> expected(2 * pitch * h, kUnwritten);
  synthesizeTwoLevelsToChroma8(BANDS(separate), w, h, expected.data(), pitch);

  std::vector<int16_t> buffer(static_cast<size_t>(pitch) * (h + 8), 0);  // 4 border rows above and below
  int16_t* x = buffer.data() + 4 * pitch + 4;                            // 8 x pitch + 8 bytes in
  for (int32_t r = 0; r < h; ++r) std::copy_n(inPlace.x.at(r), w - inPlace.n, x + r * pitch);
  // The high band starts at byte 520 and the output at byte 264, which is 256 bytes or two rows
  // earlier. Output row r therefore lands on high row r - 2, and the result is right only if that
  // row is no longer needed when row r is stored.
  int8_t* out = reinterpret_cast<int8_t*>(buffer.data()) + 4 * pitch + 8;
  synthesizeTwoLevelsToChroma8(inPlace.ll.at(0), inPlace.ll.pitch, inPlace.lh.at(0), inPlace.lh.pitch, inPlace.hl.at(0),
                               inPlace.hl.pitch, inPlace.hh.at(0), inPlace.hh.pitch, x, pitch, w, h, out, pitch);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t i = 0; i < 2 * ((w + 1) / 2); ++i)
      ASSERT_EQ(expected[2 * pitch * r + i], out[2 * pitch * r + i]) << "row " << r << " col " << i;
}

// The SSE2 arithmetic is the decoder's own form, chosen by its flag, so KV_FORCE_ISA does not hide it.
bool HaveSse2() { return __builtin_cpu_supports("sse2"); }

TEST(SynthesizeTwoLevelsSse2, FlatLowBandAndImpulse) {
  if (!HaveSse2()) GTEST_SKIP() << "no SSE2";
  Bands flat(16, 8, 160);
  std::vector<int16_t> plane(16 * 8);
  synthesizeTwoLevelsSse2(BANDS(flat), 16, 8, plane.data(), 16);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t i = 0; i < 16; ++i) {
      // The 16-bit samples are not flat in this arithmetic, but 159 to 166 all lie in 152 to 167,
      // the range that rounds to 10. The 8-bit outputs checked below are therefore uniform.
      const int16_t even[4] = {159, 162, 164, 162};
      ASSERT_EQ(r % 2 == 1 ? 160 : i == 15 ? 166 : even[i % 4], plane[16 * r + i]) << "row " << r << " col " << i;
    }
  std::vector<int8_t> chroma(2 * 16 * 8);
  synthesizeTwoLevelsToChroma8Sse2(BANDS(flat), 16, 8, chroma.data(), 16);
  alignas(16) uint8_t grey[16 * 8], yuy2[2 * 32 * 8];
  synthesizeTwoLevelsToGrey8Sse2(BANDS(flat), grey, 16, 16, 8);
  const std::vector<int8_t> cb(2 * 16 * 8, 0x05), cr(2 * 16 * 8, static_cast<int8_t>(0xF0));
  // The YUY2 pitch is 32 pixels, so rows are 64 bytes apart and the first 32 bytes of each are
  // compared.
  synthesizeTwoLevelsToYUY2Sse2(BANDS(flat), 16, 8, cb.data(), 16, cr.data(), 16, yuy2, 32);
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t i = 0; i < 16; ++i) {
      ASSERT_EQ(10, chroma[2 * 16 * r + i]);
      ASSERT_EQ(138, grey[16 * r + i]);
      for (int32_t j = 2 * i; j < 2 * i + 2; ++j)
        ASSERT_EQ((j % 2 == 0 ? 138 : j % 4 == 1 ? 0x85 : 0x70), yuy2[64 * r + j]) << "row " << r << " byte " << j;
    }
  Bands impulse(16, 8);
  impulse.x.at(0)[3] = 64;
  synthesizeTwoLevelsSse2(BANDS(impulse), 16, 8, plane.data(), 16);
  // Against the portable row in LevelOneHasNoVerticalStep, the centre is 80 instead of 77 and its
  // neighbours differ by 1 and 4, while the outer taps agree.
  const std::vector<int16_t> row0 = {0, 0, 0, 4, 3, -6, -33, 80, -33, -6, 3, 4, 0, 0, 0, 0};
  EXPECT_EQ(row0, std::vector<int16_t>(plane.begin(), plane.begin() + 16));
}

// On ordinary bands the 8-bit outputs stay within one step of the portable members and the 16-bit
// output within one 8-bit step (16 units); the twins write w rounded up to 16 columns.
TEST(SynthesizeTwoLevelsSse2, StaysCloseToThePortableMembers) {
  if (!HaveSse2()) GTEST_SKIP() << "no SSE2";
  const struct { int32_t w, h; } cases[] = {{9, 4}, {33, 9}, {360, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Bands portable(c.w, c.h);
    portable.Randomise(static_cast<uint32_t>(c.w * 7 + c.h));
    Bands sse2 = portable;
    // Leaves at least 16 columns past the rounded width to catch overruns: w = 33 is written to
    // column 48 and the pitch is 64.
    const int32_t pitch = (c.w + 15) / 16 * 16 + 16;
    std::vector<int16_t> a(static_cast<size_t>(pitch) * c.h), b(a.size(), 0x7777);
    synthesizeTwoLevels(BANDS(portable), c.w, c.h, a.data(), pitch);
    synthesizeTwoLevelsSse2(BANDS(sse2), c.w, c.h, b.data(), pitch);
    std::vector<uint8_t> ga(static_cast<size_t>(pitch) * c.h), gb(ga.size());
    // Taken after the 16-bit call on `portable`, so both grey members start from identical bands,
    // including the spares that call stored.
    Bands portableGrey = portable, sse2Grey = portable;
    synthesizeTwoLevelsToGrey8(BANDS(portableGrey), ga.data(), pitch, c.w, c.h);
    synthesizeTwoLevelsToGrey8Sse2(BANDS(sse2Grey), gb.data(), pitch, c.w, c.h);
    for (int32_t r = 0; r < c.h; ++r)
      for (int32_t i = 0; i < pitch; ++i) {
        const size_t at = static_cast<size_t>(r) * pitch + i;
        if (i >= c.w) {
          // For w = 9, columns 9 to 15 must have been written and 16 to 31 must keep the marker.
          // Their values are not compared with the portable output.
          ASSERT_EQ(i < (c.w + 15) / 16 * 16, b[at] != 0x7777) << "row " << r << " col " << i;
          continue;
        }
        ASSERT_LT(std::abs(a[at] - b[at]), 16) << "row " << r << " col " << i;
        // Equality would be too strict, since 7 rounds to 0 and 8 to 1. Samples less than 16 apart
        // can differ by at most one step.
        ASSERT_LE(std::abs(ga[at] - gb[at]), 1) << "row " << r << " col " << i;
      }
  }
}

TEST(SynthesizeTwoLevelsSse2, ChromaOverItsHighBandGivesTheSamePlane) {
  if (!HaveSse2()) GTEST_SKIP() << "no SSE2";
  const int32_t w = 33, h = 9, pitch = 64;
  Bands separate(w, h);
  separate.Randomise(8);
  Bands inPlace = separate;
  std::vector<int8_t> expected(2 * pitch * h, kUnwritten);
  synthesizeTwoLevelsToChroma8Sse2(BANDS(separate), w, h, expected.data(), pitch);
  std::vector<int16_t> buffer(static_cast<size_t>(pitch) * (h + 8), 0);
  int16_t* x = buffer.data() + 4 * pitch + 4;
  for (int32_t r = 0; r < h; ++r) std::copy_n(inPlace.x.at(r), w - inPlace.n, x + r * pitch);
  // The same two-row lead as in the portable test. Both offsets, 520 and 264 bytes, are 8 past a
  // multiple of 16.
  int8_t* out = reinterpret_cast<int8_t*>(buffer.data()) + 4 * pitch + 8;
  synthesizeTwoLevelsToChroma8Sse2(inPlace.ll.at(0), inPlace.ll.pitch, inPlace.lh.at(0), inPlace.lh.pitch,
                                   inPlace.hl.at(0), inPlace.hl.pitch, inPlace.hh.at(0), inPlace.hh.pitch, x, pitch, w,
                                   h, out, pitch);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t i = 0; i < w; ++i)
      ASSERT_EQ(expected[2 * pitch * r + i], out[2 * pitch * r + i]) << "row " << r << " col " << i;
}

// Level 2 by synthesizeLevelSse2 into a plane, then LevelOneRowSse2 on each of its rows: the
// 16-bit and chroma members give exactly these values and write nothing past their rounded-up rows.
TEST(SynthesizeTwoLevelsSse2, IsTheLevelThenTheLevelOneRows) {
  if (!HaveSse2()) GTEST_SKIP() << "no SSE2";
  const struct { int32_t w, h; } cases[] = {{9, 4}, {33, 9}, {61, 7}, {91, 13}, {360, 288}, {720, 288}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Bands bands(c.w, c.h);
    bands.Randomise(static_cast<uint32_t>(c.w + c.h));
    // The odd pitch moves successive rows to different offsets from a 16-byte boundary: w = 9
    // gives 19 samples, or 38 bytes.
    const int32_t columns = (c.w + 15) / 16 * 16, pitch = columns + 3;
    Bands model = bands, chromaBands = bands;
    const int32_t lowPitch = (bands.n + 15) / 16 * 16 + 16;
    std::vector<int16_t> low(static_cast<size_t>(lowPitch) * c.h), row(columns);
    std::vector<int16_t> scratch(kvkernels::LevelOneSse2ScratchSamples(c.w) + 8);
    // Skips to the next 16-byte boundary. An address 8 bytes past one is 4 samples in, so 4 are
    // skipped; the outer modulo turns a skip of 8 into 0. The 8 samples added to the scratch size
    // cover the largest skip, 7.
    int16_t* aligned = scratch.data() + (8 - reinterpret_cast<uintptr_t>(scratch.data()) / 2 % 8) % 8;
    synthesizeLevelSse2(model.ll.at(0), model.ll.pitch, model.lh.at(0), model.lh.pitch, model.hl.at(0), model.hl.pitch,
                        model.hh.at(0), model.hh.pitch, low.data(), lowPitch, model.n, c.h);
    // The 8 samples after the last row are guards, checked once all rows are done.
    std::vector<int16_t> out(static_cast<size_t>(pitch) * c.h + 8, 0x7A5A);
    std::vector<int8_t> chroma(2 * out.size(), kUnwritten);
    synthesizeTwoLevelsSse2(BANDS(bands), c.w, c.h, out.data(), pitch);
    synthesizeTwoLevelsToChroma8Sse2(BANDS(chromaBands), c.w, c.h, chroma.data(), pitch);
    for (int32_t r = 0; r < c.h; ++r) {
      kvkernels::LevelOneRowSse2(low.data() + static_cast<size_t>(r) * lowPitch, model.x.at(r), c.w, row.data(),
                                 aligned);
      const size_t at = static_cast<size_t>(r) * pitch;
      for (int32_t i = 0; i < c.w; ++i) {
        ASSERT_EQ(row[i], out[at + i]) << "row " << r << " col " << i;
        // The inner clamp is the limit of a 16-bit saturating add and the outer one that of the
        // 8-bit result: 2040 + 8 shifts to 128 and is stored as 127.
        ASSERT_EQ(std::clamp(std::clamp(row[i] + 8, -32768, 32767) >> 4, -128, 127), chroma[2 * at + i])
            << "row " << r << " col " << i;
      }
      for (int32_t i = columns; i < pitch; ++i) ASSERT_EQ(0x7A5A, out[at + i]) << "row " << r << " col " << i;
      // Starts at byte `columns`, so it covers the rest of the first half of the row and all of
      // the second: bytes 16 to 37 for w = 9.
      for (int32_t i = columns; i < 2 * pitch; ++i) ASSERT_EQ(kUnwritten, chroma[2 * at + i]) << "row " << r;
    }
    for (size_t i = static_cast<size_t>(pitch) * c.h; i < out.size(); ++i) ASSERT_EQ(0x7A5A, out[i]);
    for (size_t i = 2 * static_cast<size_t>(pitch) * c.h; i < chroma.size(); ++i) ASSERT_EQ(kUnwritten, chroma[i]);
    // Compares the whole storage, so a store by only one of the two paths elsewhere in the X band
    // would show as well.
    EXPECT_EQ(model.x.samples, bands.x.samples);  // the same spare samples written
  }
}

}  // namespace
