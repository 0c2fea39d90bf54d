// YCbCr <-> RGB bitmap converters: formula tables on the portable paths, kernel paths, odd-width
// repair, spare bytes, chroma sources and the round trip RGB -> YCbCr -> RGB.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "kvapi/KVKBase/PixelRepack.h"
#include "kvapi/KVKBase/Rgb16PortableLoops.h"
#include "kvapi/KVKBase/RgbToYCbCrConverters.h"
#include "kvapi/KVKBase/YCbCrToRgbConverters.h"
#include "tests/kvapi/KVKBase/ConverterFixture.h"

namespace {

using kvtest::makeBitmap;
using kvtest::sample;
using Rgb = std::array<int, 3>;

// Worst per-channel error of the round trip: 7-bit coefficients one way, 14-bit the other.
constexpr int kRoundTripBound = 4;

// One pair of equal pixels (y, cb, cr) through a planar converter into 24-bit R, G, B.
Rgb planarToRgb(uint8_t y, uint8_t cb, uint8_t cr) {
  // Two pixels are the smallest 4:2:2 unit: both share the one Cb and Cr sample. The path taken
  // depends on the current useSimdKernels, so callers choose it with a switch object around the
  // call.
  auto src = makeBitmap(BITMAP_YCBCR422, 2, 1), dst = makeBitmap(BITMAP_RGB24, 2, 1);
  *sample(*src, 0, 0, 0) = *sample(*src, 0, 1, 0) = y;
  *sample(*src, 1, 0, 0) = cb, *sample(*src, 2, 0, 0) = cr;
  compYCbCrToRgb24(*src, *dst);
  const uint8_t* p = sample(*dst, 0, 0, 0);
  return {p[0], p[1], p[2]};
}

// The switch lives until the result has been computed and then restores the earlier setting, so
// this may be called while another switch is active.
Rgb planarToRgbPortable(uint8_t y, uint8_t cb, uint8_t cr) {
  kvtest::PortableLoops portable;
  return planarToRgb(y, cb, cr);
}

// Builds one YUY2 pair, stored as Y, Cb, Y, Cr, and returns its second pixel: sample counts bytes
// here, so offset 3 skips the first R, G, B triple.
Rgb packedToRgb(uint8_t y, uint8_t cb, uint8_t cr, bool precise) {
  auto src = makeBitmap(BITMAP_YUY2, 2, 1), dst = makeBitmap(BITMAP_RGB24, 2, 1);
  const uint8_t pair[4] = {y, cb, y, cr};
  std::copy(pair, pair + 4, sample(*src, 0, 0, 0));
  (precise ? yCbCrToRgb24Precise : yCbCrToRgb24)(*src, *dst);
  const uint8_t* p = sample(*dst, 0, 3, 0);
  return {p[0], p[1], p[2]};
}

// Three converters must agree on the same table. Video white 235 gives 254 because 219 x 255 / 219
// is computed with truncated fixed-point factors, and 255 is first reached at 236. The rows with Y
// = 0 and with three times 255 exercise the clamping at both ends.
TEST(ColourConverters, PortableFormulasDAndI) {
  kvtest::PortableLoops portable;
  const struct {
    uint8_t y, cb, cr;
    Rgb rgb;
  } cases[] = {{16, 128, 128, {0, 0, 0}},  {235, 128, 128, {254, 254, 254}}, {236, 128, 128, {255, 255, 255}},
               {81, 90, 240, {254, 0, 0}}, {0, 128, 128, {0, 0, 0}},         {255, 255, 255, {255, 125, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.cb) << "," << int(c.cr));
    EXPECT_EQ(c.rgb, planarToRgb(c.y, c.cb, c.cr));         // D
    EXPECT_EQ(c.rgb, packedToRgb(c.y, c.cb, c.cr, false));  // I
    EXPECT_EQ(c.rgb, packedToRgb(c.y, c.cb, c.cr, true));   // D
  }
}

TEST(ColourConverters, KernelPathsAndSpareBytes) {
  // No switch object is active, so these calls run with the default setting. White reaches 255
  // here, whereas the portable loops stop at 254.
  EXPECT_EQ((Rgb{0, 0, 0}), planarToRgb(16, 128, 128));
  EXPECT_EQ((Rgb{255, 255, 255}), planarToRgb(235, 128, 128));
  EXPECT_EQ((Rgb{254, 0, 0}), packedToRgb(81, 90, 240, false));

  auto src = makeBitmap(BITMAP_YCBCR422, 4, 1), bgr = makeBitmap(BITMAP_BGR32, 4, 1);
  *sample(*bgr, 0, 3, 0) = 0x77;
  {
    kvtest::PortableLoops portable;
    auto rgb = makeBitmap(BITMAP_RGB32, 4, 1);
    *sample(*rgb, 0, 3, 0) = 0x77;
    compYCbCrToRgb(*src, *rgb);
    EXPECT_EQ(0x77, *sample(*rgb, 0, 3, 0)) << "the portable loop leaves the spare byte";
  }
  // Runs after the block above has ended and restored the setting; the order matters because the
  // spare byte is treated differently on the two paths.
  compYCbCrToBgr(*src, *bgr);
  EXPECT_EQ(0, *sample(*bgr, 0, 3, 0)) << "the kernel writes 0";
  auto wide = makeBitmap(BITMAP_YCBCR420_16, 4, 2);
  auto bgr2 = makeBitmap(BITMAP_BGR32, 4, 2);
  *sample(*bgr2, 0, 7, 1) = 0x55;
  compYCbCr16_420ToBgr(*wide, *bgr2);
  // Byte 7 is the spare byte of the second pixel, checked on the second line of the picture.
  EXPECT_EQ(0, *sample(*bgr2, 0, 7, 1));
}

// Five pixels: three pairs, then pixel 4 again by formula D from Y[4], Cb[2], Cr[2].
TEST(ColourConverters, OddWidthRepair) {
  auto src = makeBitmap(BITMAP_YCBCR422, 5, 2);
  kvtest::fillRandom(*src, 21);
  for (bool simd : {true, false}) {
    const kvtest::SimdSwitch path(simd);
    auto dst = makeBitmap(BITMAP_BGR24, 5, 2);
    compYCbCrToBgr24(*src, *dst);
    // The expected pixel always comes from the portable formula, even while the kernels are being
    // tested. Chroma index 2 is 4 / 2, the sample of the incomplete third pair, one past the
    // rounded-down plane width of 5 / 2 = 2.
    const Rgb last = planarToRgbPortable(*sample(*src, 0, 4, 1), *sample(*src, 1, 2, 1), *sample(*src, 2, 2, 1));
    const uint8_t* p = sample(*dst, 0, 12, 1);
    // The destination stores B, G, R, so the bytes are read backwards to match the R, G, B order
    // of the reference.
    EXPECT_EQ(last, (Rgb{p[2], p[1], p[0]})) << simd;
  }
}

TEST(ColourConverters, SixteenBitPortableRoutines) {
  kvtest::PortableLoops portable;
  auto src = makeBitmap(BITMAP_YCBCR422, 2, 1), words = makeBitmap(BITMAP_RGB16, 2, 1);
  *sample(*src, 0, 0, 0) = *sample(*src, 0, 1, 0) = *sample(*src, 1, 0, 0) = *sample(*src, 2, 0, 0) = 255;
  compYCbCrToRgb555(*src, *words);
  // The colour is (255, 125, 255) as in the formula table. Dropping three bits leaves 31, 15 and
  // 31, and 31 x 1024 + 15 x 32 + 31 is 0x7DFF.
  EXPECT_EQ(0x7DFF, *sample<uint16_t>(*words, 0, 0, 0));
  // Pure red (81, 90, 240): red's top bits land in bits 10-14, or 0-4 in the red-first form.
  *sample(*src, 0, 0, 0) = *sample(*src, 0, 1, 0) = 81;
  *sample(*src, 1, 0, 0) = 90, *sample(*src, 2, 0, 0) = 240;
  compYCbCrToRgb555(*src, *words);
  EXPECT_EQ(0x7C00, *sample<uint16_t>(*words, 0, 0, 0));
  auto red = makeBitmap(BITMAP_RGB16_REDFIRST, 2, 1);
  compYCbCrToRgb555RedFirst(*src, *red);
  EXPECT_EQ(0x001F, *sample<uint16_t>(*red, 0, 0, 0));

  // std::ref is needed because an initializer list would otherwise hold copies, and the two pixels
  // would never be written.
  for (uint16_t& w : {std::ref(*sample<uint16_t>(*words, 0, 0, 0)), std::ref(*sample<uint16_t>(*words, 0, 1, 0))})
    w = 0x7FFF;
  auto planar = makeBitmap(BITMAP_YCBCR422, 2, 1);
  rgb555ToCompYCbCr(*words, *planar);
  // A full 5-bit channel widens to 31 x 8 = 248 and not to 255, so white gives about 16 + 248 x
  // 219 / 255 = 229 instead of 235.
  EXPECT_EQ(229, *sample(*planar, 0, 0, 0));
  EXPECT_EQ(128, *sample(*planar, 1, 0, 0));
  EXPECT_EQ(128, *sample(*planar, 2, 0, 0));
}

// Y0, Cb, Y1, Cr of a pair (r, g, b) through bgr24ToYCbCr.
std::array<int, 4> pairToYCbCr(Rgb even, Rgb odd) {
  // The arguments are R, G, B triples, but the source format stores B, G, R, hence the reversed
  // bytes below. The result keeps the packed order Y0, Cb, Y1, Cr.
  auto src = makeBitmap(BITMAP_BGR24, 2, 1), dst = makeBitmap(BITMAP_YUY2, 2, 1);
  uint8_t* p = sample(*src, 0, 0, 0);
  const uint8_t bytes[6] = {uint8_t(even[2]), uint8_t(even[1]), uint8_t(even[0]),
                            uint8_t(odd[2]),  uint8_t(odd[1]),  uint8_t(odd[0])};
  std::copy(bytes, bytes + 6, p);
  bgr24ToYCbCr(*src, *dst);
  const uint8_t* q = sample(*dst, 0, 0, 0);
  return {q[0], q[1], q[2], q[3]};
}

// A pair has room for one Cb and one Cr, and the two paths take them from different pixels. The
// portable loop uses Cr of the even and Cb of the odd pixel; the kernels do the reverse. Pairs of
// equal pixels hide this, so red next to blue is what tells them apart.
TEST(ColourConverters, FormulaEAndChromaSources) {
  const Rgb red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0}, white{255, 255, 255};
  {
    kvtest::PortableLoops portable;
    EXPECT_EQ((std::array<int, 4>{16, 128, 16, 128}), pairToYCbCr(black, black));
    EXPECT_EQ((std::array<int, 4>{235, 128, 235, 128}), pairToYCbCr(white, white));
    EXPECT_EQ((std::array<int, 4>{81, 239, 40, 239}), pairToYCbCr(red, blue));  // Cr of red, Cb of blue
  }
  EXPECT_EQ((std::array<int, 4>{81, 90, 41, 110}), pairToYCbCr(red, blue));  // kernels: Cb of red, Cr of blue

  auto rgb32 = makeBitmap(BITMAP_RGB32, 2, 1), wide = makeBitmap(BITMAP_YCBCR422_16, 2, 1);
  // Black has neutral chroma, stored as 128 in the unsigned form and as 0 in the signed one. Luma
  // keeps its offset of 16 in both.
  for (uint8_t chromaUnsigned : {0, 1}) {
    rgbToCompYCbCr16(*rgb32, *wide, chromaUnsigned);
    EXPECT_EQ(16, *sample<int16_t>(*wide, 0, 1, 0));
    EXPECT_EQ(chromaUnsigned ? 128 : 0, *sample<int16_t>(*wide, 1, 0, 0));
    EXPECT_EQ(chromaUnsigned ? 128 : 0, *sample<int16_t>(*wide, 2, 0, 0));
  }
}

TEST(ColourConverters, LargerDestinationKeepsItsBorder) {
  // A common width that is not whole groups of 8 keeps the samples right of it too.
  for (bool simd : {true, false})
    for (uint32_t width : {13u, 12u}) {
      SCOPED_TRACE(testing::Message() << "simd=" << simd << " width=" << width);
      const kvtest::SimdSwitch path(simd);
      auto rgb = makeBitmap(BITMAP_BGR24, width, 2), yuy2 = makeBitmap(BITMAP_YUY2, width, 2);
      // Round 0 converts from BGR24 and round 1 from YUY2. Both write into a destination prefilled
      // with 7, so a changed border sample is noticed.
      for (int p = 0; p < 2; ++p) {
        auto dst = makeBitmap(BITMAP_YCBCR422, 40, 2);
        for (uint32_t plane = 0; plane < 3; ++plane) dst->getPlane(plane)->fill(7);
        (p == 0 ? bgr24ToCompYCbCr : yCbCrToCompYCbCr)(p == 0 ? *rgb : *yuy2, *dst);
        // The picture is centred in the 40 columns. Width 13 starts at luma 13 and chroma 6, width
        // 12 at 14 and 7. Both end before luma column 26 and chroma column 13, and from there on
        // the 7 must survive.
        const uint32_t x0 = (40 - width) / 2, c0 = (40 - width) / 4;
        for (int y = 0; y < 2; ++y) {
          for (uint32_t x = x0 + width; x < 40; ++x) ASSERT_EQ(7, *sample(*dst, 0, int(x), y)) << x;
          for (uint32_t x = c0 + (width + 1) / 2; x < 20; ++x) ASSERT_EQ(7, *sample(*dst, 2, int(x), y)) << x;
        }
      }
    }
  for (bool simd : {true, false}) {
    const kvtest::SimdSwitch path(simd);
    auto src = makeBitmap(BITMAP_BGR24, 8, 4), dst = makeBitmap(BITMAP_YCBCR422, 16, 8);
    dst->getPlane(0)->fill(7);
    dst->getPlane(1)->fill(7);
    bgr24ToCompYCbCr(*src, *dst);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        // An 8 x 4 picture in 16 x 8 leaves margins of 4 columns and 2 lines. The source is black,
        // so inside samples become 16 and the frame stays 7.
        const bool inside = y >= 2 && y < 6 && x >= 4 && x < 12;
        ASSERT_EQ(inside ? 16 : 7, *sample(*dst, 0, x, y)) << x << "," << y << " simd=" << simd;
        // The chroma plane has 8 columns, so larger x must not be read. Its margin is 2 columns,
        // but still 2 lines because 4:2:2 keeps the full height.
        if (x < 8) {
          ASSERT_EQ(y >= 2 && y < 6 && x >= 2 && x < 6 ? 128 : 7, *sample(*dst, 1, x, y));
        }
      }
  }
}

// Random colours in equal pairs come back within the fixed-point rounding of both directions.
TEST(ColourConverters, RoundTripStaysClose) {
  // The width has to be even because colours are written in pairs. Equal neighbours lose nothing
  // when they share chroma, so the remaining error is arithmetic and not subsampling.
  constexpr uint32_t kWidth = 64, kHeight = 16;
  std::mt19937 rng(31);
  for (bool simd : {true, false}) {
    const kvtest::SimdSwitch path(simd);
    auto src = makeBitmap(BITMAP_RGB24, kWidth, kHeight), mid = makeBitmap(BITMAP_YCBCR422, kWidth, kHeight),
         back = makeBitmap(BITMAP_RGB24, kWidth, kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; x += 2)
        for (int c = 0; c < 3; ++c)
          sample(*src, 0, 3 * int(x) + c, int(y))[0] = sample(*src, 0, 3 * int(x) + 3 + c, int(y))[0] = uint8_t(rng());
    rgb24ToCompYCbCr(*src, *mid);
    compYCbCrToRgb24(*mid, *back);
    int worst = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t i = 0; i < 3 * kWidth; ++i)
        worst = std::max(worst, std::abs(*sample(*src, 0, int(i), int(y)) - *sample(*back, 0, int(i), int(y))));
    // The generator is not reseeded between rounds, so the two paths see different colours but
    // must meet the same bound.
    EXPECT_LE(worst, kRoundTripBound) << "simd=" << simd;
  }
}

}  // namespace

namespace {

// Frame buffers of exactly width x height pixels: an odd width is converted without touching
// memory outside them, with the same pixels as bitmaps that own margins.
TEST(ColourConverters, WrappedFrameBuffersStayInBounds) {
  constexpr uint32_t kW = 5, kH = 3;
  for (bool simd : {true, false}) {
    SCOPED_TRACE(simd);
    const kvtest::SimdSwitch path(simd);
    // These vectors end exactly at the last pixel: 2 x 5 x 3 = 30 bytes for YUY2 and 45 for the
    // 24-bit formats.
    std::vector<uint8_t> yuy2(2 * kW * kH), bgr24(3 * kW * kH), bgr24Out(3 * kW * kH, 0), packedOut(2 * kW * kH, 0);
    std::mt19937 rng(61);
    for (auto& b : yuy2) b = uint8_t(rng());
    for (auto& b : bgr24) b = uint8_t(rng());
    // The pitch equals the width, so the rows follow each other without margin and a write past
    // one row would land in the next.
    Bitmap yuy2In(yuy2.data(), FRAMEBUF_YUY2, kW, kH, kW), bgrIn(bgr24.data(), FRAMEBUF_BGR24, kW, kH, kW);
    // Despite its name, bgrOut is wrapped as RGB24, which is the order the converters writing to
    // it produce.
    Bitmap bgrOut(bgr24Out.data(), FRAMEBUF_RGB24, kW, kH, kW), yuy2Out(packedOut.data(), FRAMEBUF_YUY2, kW, kH, kW);
    auto ownedYuy2 = makeBitmap(BITMAP_YUY2, kW, kH), ownedBgr = makeBitmap(BITMAP_BGR24, kW, kH);
    // Gives the owned bitmaps the same input, so their results can serve as the reference for the
    // wrapped ones.
    kvtest::copyPixelsExactly(yuy2In, *ownedYuy2);
    kvtest::copyPixelsExactly(bgrIn, *ownedBgr);

    auto planar = makeBitmap(BITMAP_YCBCR422, kW, kH), planarOwned = makeBitmap(BITMAP_YCBCR422, kW, kH);
    bgr24ToCompYCbCr(bgrIn, *planar);
    bgr24ToCompYCbCr(*ownedBgr, *planarOwned);
    EXPECT_EQ(*sample(*planarOwned, 0, 4, 2), *sample(*planar, 0, 4, 2));
    EXPECT_EQ(*sample(*planarOwned, 1, 2, 2), *sample(*planar, 1, 2, 2));

    bgr24ToYCbCr(bgrIn, yuy2Out);
    auto packedOwned = makeBitmap(BITMAP_YUY2, kW, kH);
    bgr24ToYCbCr(*ownedBgr, *packedOwned);
    EXPECT_EQ(*sample(*packedOwned, 0, 9, 2), packedOut.back());

    yCbCrToRgb24(yuy2In, bgrOut);
    auto rgbOwned = makeBitmap(BITMAP_RGB24, kW, kH);
    yCbCrToRgb24(*ownedYuy2, *rgbOwned);
    EXPECT_EQ(*sample(*rgbOwned, 0, 14, 2), bgr24Out.back());

    yCbCrToCompYCbCr(yuy2In, *planar);
    compYCbCrToYCbCr(*planar, yuy2Out);
    EXPECT_EQ(*sample(*ownedYuy2, 0, 8, 2), packedOut[packedOut.size() - 2]);
    // Exercises the planar converter on a buffer without margins; no pixel is compared afterwards.
    compYCbCrToRgb24(*planar, bgrOut);
  }
}

}  // namespace
