// YCbCr to RGB kernels: colour table, chroma sharing, partial groups, byte orders, twins.
#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// The blue, green, red of a pair of equal pixels through the packed 32-bit kernel.
std::array<uint8_t, 3> toRgb(uint8_t y, uint8_t cb, uint8_t cr) {
  // Both pixels get the same luma, so the pair must convert to two identical pixels. Other tests
  // use this as their source of expected colours, which ties every kernel to the table below.
  const uint8_t packed[4] = {y, cb, y, cr};
  uint8_t out[8];
  mmxYCbCrToRgb32(packed, out, 4, 8, 0, 2, 0, 1);
  EXPECT_EQ(0, std::memcmp(out, out + 4, 4)) << "both pixels of a pair";
  // The fourth byte must be written as 0, not left as it was.
  EXPECT_EQ(0, out[3]);
  // The kernel stores blue first, so reading backwards puts red at index 0 and blue at index 2 of
  // the result.
  return {out[2], out[1], out[0]};
}

// Besides plain colours the table covers clamping. Luma 0 gives the same black as 16 and luma 255
// the same white as 235. With both chroma samples at 0, red and blue fall below zero and are held
// there, which leaves green 154.
TEST(YCbCrToRgb, ColourTable) {
  const struct {
    uint8_t y, cb, cr, r, g, b;
  } cases[] = {{16, 128, 128, 0, 0, 0},       {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
               {0, 128, 128, 0, 0, 0},        {255, 128, 128, 255, 255, 255}, {81, 90, 240, 254, 0, 0},
               {145, 54, 34, 0, 255, 1},      {41, 240, 110, 0, 0, 255},      {16, 0, 0, 0, 154, 0},
               {255, 255, 255, 255, 125, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.cb) << "," << int(c.cr));
    const std::array<uint8_t, 3> expected{c.r, c.g, c.b};
    EXPECT_EQ(expected, toRgb(c.y, c.cb, c.cr));
  }
}

// Every kernel at width 13 writes exactly 13 pixels of each row, in its byte order.
TEST(YCbCrToRgb, PartialGroupsAndByteOrders) {
  // 13 is odd and not a multiple of 4 or 8, so each row ends in a partial group and in half a
  // pair. Pixel 12 still needs chroma sample 6, which it would share with pixel 13.
  constexpr uint32_t kWidth = 13, kRows = 2, kPitch = 64;
  std::vector<uint8_t> packed(kPitch * 2 * kRows), y(kPitch * kRows), cb(kPitch * kRows), cr(kPitch * kRows);
  for (uint32_t r = 0; r < kRows; ++r)
    for (uint32_t x = 0; x < 16; ++x) {
      // Sixteen pixels are filled, more than the width. The values change with x and stay within a
      // byte (luma ends at 40 + 165 + 1 = 206), so a pixel taken from the wrong place gives a
      // different colour.
      y[r * kPitch + x] = static_cast<uint8_t>(40 + 11 * x + r);
      cb[r * kPitch + x / 2] = static_cast<uint8_t>(60 + 17 * (x / 2));
      cr[r * kPitch + x / 2] = static_cast<uint8_t>(200 - 13 * (x / 2) - r);
      // The packed form repeats the planar samples, so one expected result serves both. Pixel 5
      // has its luma at byte 10 and shares Cb at byte 9 and Cr at byte 11 with pixel 4.
      packed[r * 2 * kPitch + 2 * x] = y[r * kPitch + x];
      packed[r * 2 * kPitch + 4 * (x / 2) + 1] = cb[r * kPitch + x / 2];
      packed[r * 2 * kPitch + 4 * (x / 2) + 3] = cr[r * kPitch + x / 2];
    }
  const struct {
    int bytes;
    bool redFirst;
    bool planar;
  } kinds[] = {{4, false, false}, {4, true, false}, {3, false, false}, {3, true, false},
               {4, false, true},  {4, true, true},  {3, false, true},  {3, true, true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(testing::Message() << k.bytes << " bytes redFirst=" << k.redFirst << " planar=" << k.planar);
    // An output row is 256 bytes, while the widest one written takes 13 * 4 = 52, which leaves a
    // long tail to check for overruns.
    std::vector<uint8_t> out(kPitch * 4 * kRows, 0xEE);
    const int32_t dstPitch = kPitch * 4;
    if (k.planar) {
      auto fn = k.bytes == 4 ? (k.redFirst ? mmxYCbCrPlanarToRgb32RedFirst : mmxYCbCrPlanarToRgb32)
                             : (k.redFirst ? mmxYCbCrPlanarToRgb24RedFirst : mmxYCbCrPlanarToRgb24);
      // The planar kernels take a plain width and row count; the packed ones below take start and
      // end values.
      fn(y.data(), cb.data(), cr.data(), out.data(), kPitch, kPitch, dstPitch, kWidth, kRows);
    } else {
      auto fn = k.bytes == 4 ? (k.redFirst ? mmxYCbCrToRgb32RedFirst : mmxYCbCrToRgb32)
                             : (k.redFirst ? mmxYCbCrToRgb24RedFirst : mmxYCbCrToRgb24);
      fn(packed.data(), out.data(), 2 * kPitch, dstPitch, 0, kWidth, 0, kRows);
    }
    for (uint32_t r = 0; r < kRows; ++r) {
      const uint8_t* row = &out[r * dstPitch];
      for (uint32_t x = 0; x < kWidth; ++x) {
        // Each pixel is converted again on its own as a pair of equals, so the expected value
        // doesn't depend on its place in a group. Index 0 of the result is red.
        const auto bgr = toRgb(y[r * kPitch + x], cb[r * kPitch + x / 2], cr[r * kPitch + x / 2]);
        const uint8_t* px = row + k.bytes * x;
        ASSERT_EQ(k.redFirst ? bgr[0] : bgr[2], px[0]) << "x=" << x;
        ASSERT_EQ(bgr[1], px[1]) << "x=" << x;
        ASSERT_EQ(k.redFirst ? bgr[2] : bgr[0], px[2]) << "x=" << x;
        if (k.bytes == 4) {
          ASSERT_EQ(0, px[3]);
        }
      }
      // Everything after the last pixel keeps the fill value, from byte 39 on for 3-byte pixels
      // and from byte 52 for 4-byte ones. A kernel may not write a full group and count on the
      // pitch to hide it.
      for (uint32_t i = k.bytes * kWidth; i < static_cast<uint32_t>(dstPitch); ++i) ASSERT_EQ(0xEE, row[i]) << i;
    }
  }
}

// The last two arguments are a start and an end row, with the end left out. The source pointer
// stays at row 0 while the output begins with the first converted row: rows 1 and 2, white and
// grey, land in output rows 0 and 1.
TEST(YCbCrToRgb, StartRowSelectsTheFirstConvertedRow) {
  const uint8_t packed[3][4] = {{16, 128, 16, 128}, {235, 128, 235, 128}, {126, 128, 126, 128}};
  uint8_t out[2][8] = {};
  mmxYCbCrToRgb32(&packed[0][0], &out[0][0], 4, 8, 0, 2, 1, 3);
  EXPECT_EQ(255, out[0][0]);
  EXPECT_EQ(128, out[1][4]);
}

// The scene shapes need this as the number of output bytes per unit of width.
int pixelBytes(RgbLayout layout) { return layout == RgbLayout::kBgr0 || layout == RgbLayout::kRgb0 ? 4 : 3; }

// Runs on the scene areas of the two source forms: packed (picture, output) and planar (Y, Cb,
// Cr, output).
void runPacked(YCbCrToRgbFn fn, kvtest::Scene& s, uint32_t width, uint32_t rows, RgbLayout layout) {
  // A packed source is described by its first pointer and pitch alone; the chroma pointers are
  // null and the chroma pitch is 0.
  fn({s.at(0), nullptr, nullptr, s.pitch(0), 0, true}, s.at(1), s.pitch(1), width, rows, layout);
}
void runPlanar(YCbCrToRgbFn fn, kvtest::Scene& s, uint32_t width, uint32_t rows, RgbLayout layout) {
  // Cb and Cr share one pitch here, so areas 1 and 2 must be given the same shape.
  fn({s.at(0), s.at(1), s.at(2), s.pitch(0), s.pitch(1), false}, s.at(3), s.pitch(3), width, rows, layout);
}

constexpr RgbLayout kLayouts[] = {RgbLayout::kBgr0, RgbLayout::kRgb0, RgbLayout::kBgr, RgbLayout::kRgb};

TEST(YCbCrToRgb, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  for (RgbLayout layout : kLayouts) {
    // In contrast to the repacking kernels, the width here counts pixels, so the odd widths of the
    // shared list end in half a pair.
    const int bytes = pixelBytes(layout);
    SCOPED_TRACE(bytes);
    // With an odd width the Cr of the last pair lies just past 2 * width bytes: for width 7 it is
    // byte 15. The spare samples of the scene keep that inside the area.
    kvtest::expectTwinsMatch(
        kYCbCrToRgbTwins, {{1, 2}, {1, bytes}},
        [layout](YCbCrToRgbFn fn, Scene& s, uint32_t width, uint32_t rows) { runPacked(fn, s, width, rows, layout); });
    // The chroma areas get one sample per pixel, twice what the format uses, as a shape can't
    // express half a sample. The surplus is compared like the other bytes.
    kvtest::expectTwinsMatch(
        kYCbCrToRgbTwins, {{1, 1}, {1, 1}, {1, 1}, {1, bytes}},
        [layout](YCbCrToRgbFn fn, Scene& s, uint32_t width, uint32_t rows) { runPlanar(fn, s, width, rows, layout); });
  }
}

// The display's widths (a 720-pixel field, and 360 as at half scale) on shifted starts: every
// byte of every area, the spare bytes after each output row included, as the reference leaves it.
TEST(YCbCrToRgb, EveryTwinMatchesScalarAtDisplayWidths) {
  using kvtest::Scene;
  // The reference is the last entry of the table, so the loop below stops one short of it and does
  // not compare it with itself.
  const YCbCrToRgbFn reference = std::end(kYCbCrToRgbTwins)[-1].fn;
  for (size_t t = 0; t + 1 < std::size(kYCbCrToRgbTwins); ++t) {
    const auto& twin = kYCbCrToRgbTwins[t];
    // An entry whose instruction set this processor lacks would stop the test on an illegal
    // instruction, so it is passed over.
    if (!kernelIsaAvailable(twin.isa)) continue;
    for (RgbLayout layout : kLayouts)
      for (bool packed : {true, false})
        for (uint32_t width : {720u, 360u})
          for (int shift : {0, 1, 3}) {
            const int bytes = pixelBytes(layout);
            SCOPED_TRACE(testing::Message() << twin.name << " bytes=" << bytes << " packed=" << packed
                                            << " width=" << width << " shift=" << shift);
            // Both helpers have one signature, so the source form can be chosen once for the two
            // runs.
            const auto run = packed ? runPacked : runPlanar;
            Scene expected = packed ? Scene({{1, 2}, {1, bytes}}, width, 4, shift, width + shift)
                                    : Scene({{1, 1}, {1, 1}, {1, 1}, {1, bytes}}, width, 4, shift, width + shift);
            // The copy has to be made before either run: both kernels must start from the same
            // input and the same spare bytes, or the comparison would mean nothing.
            Scene actual = expected;
            run(reference, expected, width, 4, layout);
            run(twin.fn, actual, width, 4, layout);
            EXPECT_TRUE(expected == actual);
          }
  }
}

// Pictures stored bottom up (negative pitches, first row last in memory), in row counts that take
// the kernels' pairs of rows and their single last row: every twin writes what the reference writes.
TEST(YCbCrToRgb, EveryTwinMatchesScalarBottomUp) {
  using kvtest::Scene;
  const YCbCrToRgbFn reference = std::end(kYCbCrToRgbTwins)[-1].fn;
  // The last row of area `i` of `s` as the first one of a picture of `rows` rows.
  const auto last = [](Scene& s, size_t i, uint32_t rows) {
    // The scene's own pitch is positive, so for 5 rows this moves 4 pitches down. With the negated
    // pitch a kernel then walks back up and ends on the first row of the area.
    return s.at(i) + static_cast<ptrdiff_t>(s.pitch(i)) * (rows - 1);
  };
  for (size_t t = 0; t + 1 < std::size(kYCbCrToRgbTwins); ++t) {
    const auto& twin = kYCbCrToRgbTwins[t];
    if (!kernelIsaAvailable(twin.isa)) continue;
    for (RgbLayout layout : kLayouts)
      for (bool packed : {true, false})
        for (uint32_t width : {17u, 48u, 65u})
          for (uint32_t rows : {2u, 5u}) {
            const int bytes = pixelBytes(layout);
            SCOPED_TRACE(testing::Message() << twin.name << " bytes=" << bytes << " packed=" << packed
                                            << " width=" << width << " rows=" << rows);
            // The start is always one sample off alignment here, since the test varies the
            // direction and the row count instead.
            Scene expected = packed ? Scene({{1, 2}, {1, bytes}}, width, rows, 1, width + rows)
                                    : Scene({{1, 1}, {1, 1}, {1, 1}, {1, bytes}}, width, rows, 1, width + rows);
            Scene actual = expected;
            // The scenes go in by address, so both kernels write into the scenes compared below
            // and not into copies held by the pair.
            for (auto [fn, s] : {std::pair{reference, &expected}, std::pair{twin.fn, &actual}}) {
              const size_t out = packed ? 1 : 3;
              // Every area is turned round, output included, so pointers and pitches must change
              // together. A start on the last row with a positive pitch would run past the end of
              // the area.
              const YCbCrSource source = packed
                                             ? YCbCrSource{last(*s, 0, rows), nullptr, nullptr, -s->pitch(0), 0, true}
                                             : YCbCrSource{last(*s, 0, rows), last(*s, 1, rows), last(*s, 2, rows),
                                                           -s->pitch(0),      -s->pitch(1),      false};
              fn(source, last(*s, out, rows), -s->pitch(out), width, rows, layout);
            }
            // A step the wrong way or a row too many shows up as well, as long as it stays in the
            // area, because the spare rows are compared too.
            EXPECT_TRUE(expected == actual);
          }
  }
}

// Every (Y, Cb, Cr) triple through every twin, packed and planar, against the reference: one
// chunk per Cb value, one row of 256 Y values per Cr value; both forms hold the same pixels.
TEST(YCbCrToRgb, EveryTwinMatchesScalarOnAllTriples) {
  // One picture has 65536 pixels, so the 256 rounds below cover all 16777216 triples in each
  // source form.
  constexpr uint32_t kWidth = 256, kRows = 256;
  std::vector<uint8_t> packed(2 * kWidth * kRows), y(kWidth * kRows), cb(kWidth / 2 * kRows), cr(kWidth / 2 * kRows);
  std::vector<uint8_t> expected(4 * kWidth * kRows), actual(expected.size());
  // Luma equals the column. A chroma sample is shared by two columns, but they differ only in
  // luma, so each Y value still meets each Cr value.
  for (uint32_t r = 0; r < kRows; ++r)
    for (uint32_t x = 0; x < kWidth; ++x) y[r * kWidth + x] = static_cast<uint8_t>(x);
  for (uint32_t r = 0; r < kRows; ++r)
    for (uint32_t k = 0; k < kWidth / 2; ++k) cr[r * kWidth / 2 + k] = static_cast<uint8_t>(r);
  // Both sources point straight into the vectors, which are refilled in place and never resized
  // during the test, so the pointers stay valid for all rounds.
  const YCbCrSource planar{y.data(), cb.data(), cr.data(), kWidth, kWidth / 2, false};
  const YCbCrSource packedSource{packed.data(), nullptr, nullptr, 2 * kWidth, 0, true};
  for (uint32_t chroma = 0; chroma < 256; ++chroma) {
    std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(chroma));
    for (uint32_t i = 0; i < kWidth * kRows; ++i) {
      packed[2 * i] = y[i];
      // Even pixels carry Cb and odd ones Cr. The rows have no padding and an even width, so i / 2
      // finds the chroma sample across rows too: pixel 258 is in row 1 and uses sample 129, the
      // second of that row.
      packed[2 * i + 1] = i % 2 == 0 ? cb[i / 2] : cr[i / 2];
    }
    // The reference runs once per Cb value, on the planar form. The packed form is held to the
    // same result, so the test also shows that both forms convert alike.
    convertYCbCrToRgb_scalar(planar, expected.data(), 4 * kWidth, kWidth, kRows, RgbLayout::kBgr0);
    for (const YCbCrSource& source : {planar, packedSource}) {
      for (size_t t = 0; t + 1 < std::size(kYCbCrToRgbTwins); ++t) {
        const auto& twin = kYCbCrToRgbTwins[t];
        if (!kernelIsaAvailable(twin.isa)) continue;
        twin.fn(source, actual.data(), 4 * kWidth, kWidth, kRows, RgbLayout::kBgr0);
        const auto diff = std::mismatch(expected.begin(), expected.end(), actual.begin());
        if (diff.first == expected.end()) continue;
        // The byte position gives the pixel, and from it the triple. Byte 2054 is in pixel 513,
        // which is column 1 of row 2, so Y is 1 and Cr is 2.
        const size_t px = (diff.first - expected.begin()) / 4;
        // This ends the test at the first wrong triple, so a broken twin gives one message that
        // names its input instead of a flood of them.
        FAIL() << twin.name << (source.packed ? " packed" : " planar") << ": Y=" << px % kWidth << " Cb=" << chroma
               << " Cr=" << px / kWidth;
      }
    }
  }
}

}  // namespace
