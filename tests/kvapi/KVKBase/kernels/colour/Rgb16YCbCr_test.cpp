// 16-bit RGB kernels: colour tables both ways, chroma source pixels, step coverage, twins.
#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kvapi/KVKBase/kernels/colour/Rgb16YCbCr_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

using ToPlanes = void (*)(const uint16_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, uint32_t, uint32_t);
using ToRgb16 = void (*)(uint16_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t, uint32_t,
                         uint32_t);

// Each case fills four pixels with one word, so every luma and chroma sample of the row must equal
// the table, whichever pixel of a pair the chroma is taken from. The red-first rows reuse colours
// of the plain ones: 0x001F read red first must give the same 79, 92, 236 as 0x7C00 read the usual
// way.
TEST(Rgb16YCbCr, ToPlanesColourTable) {
  const struct {
    ToPlanes fn;
    uint16_t word;
    uint8_t y, cb, cr;
  } cases[] = {
      {mmxRgb555ToYCbCrPlanar, 0x7FFF, 228, 128, 128},       {mmxRgb565ToYCbCrPlanar, 0xFFFF, 230, 127, 127},
      {mmxRgb555ToYCbCrPlanar, 0x0000, 16, 128, 128},        {mmxRgb555ToYCbCrPlanar, 0x7C00, 79, 92, 236},
      {mmxRgb555ToYCbCrPlanar, 0x001F, 40, 236, 111},        {mmxRgb565ToYCbCrPlanar, 0x07E0, 143, 55, 36},
      {mmxRgb555RedFirstToYCbCrPlanar, 0x001F, 79, 92, 236}, {mmxRgb565RedFirstToYCbCrPlanar, 0xF800, 40, 236, 111}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    const std::vector<uint16_t> src(4, c.word);
    std::vector<uint8_t> y(4), cb(2), cr(2);
    // The source pitch is in bytes, 8 for four 16-bit pixels; the planes have pitches 4 and 2.
    c.fn(src.data(), 8, y.data(), cb.data(), cr.data(), 4, 2, 4, 1);
    EXPECT_EQ(std::vector<uint8_t>(4, c.y), y);
    EXPECT_EQ(std::vector<uint8_t>(2, c.cb), cb);
    EXPECT_EQ(std::vector<uint8_t>(2, c.cr), cr);
  }
}

// Expected words are listed for the usual field order only; the red-first ones are derived from
// them in the loop. Mid grey has a word of its own in each format, 0x4210 and 0x8410, because
// green has five bits in one and six in the other.
TEST(Rgb16YCbCr, ToRgb16ColourTable) {
  const struct {
    uint8_t y, cb, cr;
    uint16_t w555, w565;
  } cases[] = {{16, 128, 128, 0x0000, 0x0000}, {235, 128, 128, 0x7FFF, 0xFFFF}, {126, 128, 128, 0x4210, 0x8410},
               {81, 90, 240, 0x7C00, 0xF800},  {145, 54, 34, 0x03E0, 0x07E0},   {41, 240, 110, 0x001F, 0x001F}};
  const struct {
    ToRgb16 fn;
    bool w565;
    bool redLow;
  } kernels[] = {{mmxYCbCrPlanarToRgb555, false, false},
                 {mmxYCbCrPlanarToRgb565, true, false},
                 {mmxYCbCrPlanarToRgb555RedFirst, false, true},
                 {mmxYCbCrPlanarToRgb565RedFirst, true, true}};
  for (const auto& k : kernels)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.cb) << "," << int(c.cr) << " 565=" << k.w565
                                      << " redLow=" << k.redLow);
      const std::vector<uint8_t> y(8, c.y), cb(4, c.cb), cr(4, c.cr);
      std::vector<uint16_t> out(8);
      k.fn(out.data(), 16, y.data(), cb.data(), cr.data(), 8, 4, 8, 1);
      uint16_t expected = k.w565 ? c.w565 : c.w555;
      if (k.redLow) {  // exchange the outer fields
        // The top field starts at bit 11 in 565 and at bit 10 in 555. Green stays where it is:
        // 0x7C00 becomes 0x001F in 555, while 0x07E0 in 565 is unchanged.
        const int shift = k.w565 ? 11 : 10;
        expected = static_cast<uint16_t>((expected & ~(0x1F << shift) & ~0x1F) | ((expected >> shift) & 0x1F) |
                                         ((expected & 0x1F) << shift));
      }
      EXPECT_EQ(std::vector<uint16_t>(8, expected), out);
    }
}

// Cb is taken from the odd pixel of a pair and Cr from the even one. Cb[0] is therefore the 236 of
// blue pixel 1, and Cr[1] the 236 of red pixel 2. Averaging would fail here: red has Cb 92, so the
// mean with blue would be 164.
TEST(Rgb16YCbCr, ChromaComesFromItsPixelsOfEachPair) {
  // Pixels 0 and 2 red, 1 and 3 blue: Cr from red, Cb from blue.
  const uint16_t src[4] = {0x7C00, 0x001F, 0x7C00, 0x001F};
  uint8_t y[4], cb[2], cr[2];
  mmxRgb555ToYCbCrPlanar(src, 8, y, cb, cr, 4, 2, 4, 1);
  EXPECT_EQ(236, cb[0]);
  EXPECT_EQ(236, cr[1]);
}

// Widths are rounded up to steps of 8 pixels, so callers need room for the whole last step in each
// row. Width 5 writes y[0] to y[7] and four chroma samples, and leaves y[8] and cb[4] at the fill
// value.
TEST(Rgb16YCbCr, RowsCoverWholeSteps) {
  std::vector<uint16_t> src(16, 0), rgb(16, 0xEEEE);
  std::vector<uint8_t> y(16, 0xEE), cb(8, 0xEE), cr(8, 0xEE);
  mmxRgb555ToYCbCrPlanar(src.data(), 32, y.data(), cb.data(), cr.data(), 16, 8, 5, 1);
  EXPECT_EQ(16, y[7]);
  EXPECT_EQ(0xEE, y[8]);
  EXPECT_EQ(0xEE, cb[4]);
  // Width 9 takes two steps and so reaches rgb[15]. The first 8 pixels come from the black written
  // above; the second step reads the untouched fill of the planes, so its exact colour is not
  // checked, just that it was written.
  mmxYCbCrPlanarToRgb555(rgb.data(), 32, y.data(), cb.data(), cr.data(), 16, 8, 9, 1);
  EXPECT_EQ(0x0000, rgb[7]);
  EXPECT_NE(0xEEEE, rgb[15]);
}

// The width handed to these kernels counts pairs of pixels, hence two 16-bit words and two luma
// samples per unit but one sample of each chroma.
TEST(Rgb16YCbCr, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  for (Rgb16Layout layout :
       {Rgb16Layout::k555, Rgb16Layout::k555RedFirst, Rgb16Layout::k565, Rgb16Layout::k565RedFirst}) {
    kvtest::expectTwinsMatch(kRgb16ToYCbCrTwins, {{2, 2}, {1, 2}, {1, 1}, {1, 1}},
                             [layout](Rgb16ToYCbCrFn fn, Scene& s, uint32_t pairs, uint32_t rows) {
                               // Cb and Cr have equal shapes and so equal pitches, which lets the
                               // pitch of area 2 serve both.
                               fn(s.at<uint16_t>(0), s.pitch(0), s.at(1), s.at(2), s.at(3), s.pitch(1), s.pitch(2),
                                  pairs, rows, layout);
                             });
    // The areas keep the same order with the roles reversed: area 0 is now the output and the
    // three planes are the input.
    kvtest::expectTwinsMatch(kYCbCrToRgb16Twins, {{2, 2}, {1, 2}, {1, 1}, {1, 1}},
                             [layout](YCbCrToRgb16Fn fn, Scene& s, uint32_t pairs, uint32_t rows) {
                               fn(s.at<uint16_t>(0), s.pitch(0), s.at(1), s.at(2), s.at(3), s.pitch(1), s.pitch(2),
                                  pairs, rows, layout);
                             });
  }
}

}  // namespace
