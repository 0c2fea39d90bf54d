// Colour-space analysis: lightness table, L*a*b* and L*u*v* of black and white in both forms,
// HSV hues, table and exact forms against each other, odd widths of the YCbCr source.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "tests/kvapi/KVKBase/ConverterFixture.h"

namespace {

using kvtest::makeBitmap;
using kvtest::sample;
using Bytes3 = std::array<int, 3>;

// Holds the five 256-entry tables that the table-driven L*a*b* conversions take as separate
// arguments. The constructor fills them in one call, so a Tables object is ready to use as soon as
// it is declared.
struct Tables {
  Tables() { Bitmap::MakeLabTables(lightness, aFromX, aFromY, bFromY, bFromZ); }
  int32_t lightness[256], aFromX[256], aFromY[256], bFromY[256], bFromZ[256];
};

// The three values go into bytes 0, 1 and 2 in argument order whatever the format is, so with a
// blue-first format the first argument would land in the blue byte.
kvtest::BitmapPtr rgbPixel(int r, int g, int b, uint32_t format = BITMAP_RGB24) {
  auto in = makeBitmap(format, 1, 1);
  uint8_t* p = sample(*in, 0, 0, 0);
  p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
  return in;
}

Bytes3 planes(const Bitmap& out) { return {*sample(out, 0, 0, 0), *sample(out, 1, 0, 0), *sample(out, 2, 0, 0)}; }

// A template lets the two-argument conversions be passed by name and the table forms as lambdas.
// The result goes to a new planar bitmap, of which just pixel (0, 0) is returned.
template <typename Convert>
Bytes3 convert(const Bitmap& in, Convert c) {
  auto out = makeBitmap(BITMAP_RGB_PLANAR, in.getWidth(), in.getHeight());
  c(in, *out);
  return planes(*out);
}

TEST(BitmapColourSpaces, LightnessTable) {
  Tables t;
  // The fraction is dropped, not rounded: index 1 is 1/255 of full luminance, a lightness of about
  // 3.54, and 3 is expected. Index 2 gives about 7.08, hence 7.
  const struct { int index, value; } cases[] = {{0, 0}, {1, 3}, {2, 7}, {3, 10}, {255, 100}};
  for (const auto& c : cases) EXPECT_EQ(c.value, t.lightness[c.index]) << c.index;
  int32_t luv[256];
  Bitmap::MakeLuvTable(luv);
  // Both families share one lightness curve, which is why the table form of L*u*v* can be handed
  // t.lightness in the next test.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t.lightness[i], luv[i]);
}

TEST(BitmapColourSpaces, BlackAndWhite) {
  Tables t;
  auto black = rgbPixel(0, 0, 0), white = rgbPixel(255, 255, 255);
  // Binds the five tables so that the seven-argument RGBToLab fits the two-argument call made by
  // convert.
  auto tables = [&](const Bitmap& i, Bitmap& o) {
    Bitmap::RGBToLab(i, o, t.lightness, t.aFromX, t.aFromY, t.bFromY, t.bFromZ);
  };
  // Black has no colour, so 120 is the stored zero of a and b. L*u*v* differs: black stores 0 in
  // both colour bytes, but white, equally neutral, stores 85 and 135.
  EXPECT_EQ((Bytes3{0, 120, 120}), convert(*black, Bitmap::RGBToLabExact));
  EXPECT_EQ((Bytes3{0, 120, 120}), convert(*black, tables));
  EXPECT_EQ((Bytes3{0, 0, 0}), convert(*black, Bitmap::RGBToLuvExact));
  EXPECT_EQ((Bytes3{0, 0, 0}),
            convert(*black, [&](const Bitmap& i, Bitmap& o) { Bitmap::RGBToLuv(i, o, t.lightness); }));
  EXPECT_EQ((Bytes3{100, 85, 135}), convert(*white, Bitmap::RGBToLuvExact));
  EXPECT_EQ((Bytes3{242, 254, 255}), convert(*white, Bitmap::RGBToXYZ));
  EXPECT_EQ((Bytes3{255, 255, 255}), convert(*white, Bitmap::SplitChannels));
}

TEST(BitmapColourSpaces, HsvHues) {
  const struct {
    Bytes3 rgb;
    // The two forms scale hue differently. The exact values follow 0.7 steps a degree, so 120, 240
    // and 300 degrees give 84, 168 and 210; the integer values follow 255 steps a turn, so 300
    // degrees gives 212.5, cut to 212. Grey has saturation 0 and no real hue, so 210 and 254 just
    // pin what each form stores then.
    int exactH, integerH, s;
  } cases[] = {{{255, 0, 0}, 0, 0, 255},
               {{0, 255, 0}, 84, 85, 255},
               {{0, 0, 255}, 168, 170, 255},
               {{255, 0, 255}, 210, 212, 255},
               {{90, 90, 90}, 210, 254, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2]);
    auto in = rgbPixel(c.rgb[0], c.rgb[1], c.rgb[2]);
    const int v = std::max({c.rgb[0], c.rgb[1], c.rgb[2]});
    EXPECT_EQ((Bytes3{c.exactH, c.s, v}), convert(*in, Bitmap::RGBToHSVExact));
    EXPECT_EQ((Bytes3{c.integerH, c.s, v}), convert(*in, Bitmap::RGBToHSV));
  }
}

// The table form stays near the exact one; blue-first and red-first sources agree.
TEST(BitmapColourSpaces, TableFormsTrackExactForms) {
  Tables t;
  auto rgb = makeBitmap(BITMAP_RGB24, 33, 7), bgr = makeBitmap(BITMAP_BGR24, 33, 7);
  kvtest::fillRandom(*rgb, 51);
  // The x argument counts bytes here. Each pixel is mirrored: for x = 1 and c = 0, byte 3 of the
  // copy takes byte 5 of the source, so both bitmaps show the same colours.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 33; ++x)
      for (int c = 0; c < 3; ++c) *sample(*bgr, 0, 3 * x + c, y) = *sample(*rgb, 0, 3 * x + 2 - c, y);
  auto exact = makeBitmap(BITMAP_RGB_PLANAR, 33, 7), fast = makeBitmap(BITMAP_RGB_PLANAR, 33, 7),
       fromBgr = makeBitmap(BITMAP_RGB_PLANAR, 33, 7);
  Bitmap::RGBToLabExact(*rgb, *exact);
  Bitmap::RGBToLab(*rgb, *fast, t.lightness, t.aFromX, t.aFromY, t.bFromY, t.bFromZ);
  Bitmap::BGRToLab(*bgr, *fromBgr, t.lightness, t.aFromX, t.aFromY, t.bFromY, t.bFromZ);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 33; ++x) {
        // The two sources differ in byte order alone, so equality must be exact here, while the
        // exact form may be up to 12 steps away in each plane.
        ASSERT_EQ(*sample(*fast, p, x, y), *sample(*fromBgr, p, x, y));
        ASSERT_LE(std::abs(*sample(*fast, p, x, y) - *sample(*exact, p, x, y)), 12) << p << " " << x << "," << y;
      }
  // XYZToLab on the kernel's planes gives the table form.
  auto xyz = makeBitmap(BITMAP_PLANES3_B, 33, 7), again = makeBitmap(BITMAP_RGB_PLANAR, 33, 7);
  Bitmap::RGBToXYZ(*rgb, *xyz);
  Bitmap::XYZToLab(*xyz, *again, t.lightness, t.aFromX, t.aFromY, t.bFromY, t.bFromZ);
  // One sample of plane 1 is compared, at the bottom right corner, so the result also depends on
  // the last column of an odd width being converted.
  EXPECT_EQ(*sample(*fast, 1, 32, 6), *sample(*again, 1, 32, 6));
}

TEST(BitmapColourSpaces, YCbCrToLabConvertsWholePairs) {
  auto in = makeBitmap(BITMAP_YUY2, 3, 1);
  // Two whole pairs take 8 bytes, though three pixels of 2 bytes need 6, so the row must have room
  // for a fourth pixel.
  const uint8_t pairs[8] = {16, 128, 16, 128, 235, 128, 235, 128};
  std::copy(pairs, pairs + 8, sample(*in, 0, 0, 0));
  auto out = makeBitmap(BITMAP_RGB_PLANAR, 3, 1);
  *sample(*out, 0, 3, 0) = 7;
  // Width 3 is rounded up to two pairs, so column 3 is written too: the 7 put there beforehand has
  // to be replaced by 99.
  Bitmap::YCbCrToLab(*in, *out);
  EXPECT_EQ(0, *sample(*out, 0, 0, 0));
  EXPECT_EQ(99, *sample(*out, 0, 2, 0));  // 1.1643828 x 219 falls just short of 255
  EXPECT_EQ(99, *sample(*out, 0, 3, 0)) << "the column after the last pair's first pixel";
}

}  // namespace
