// RGB to YCbCr kernels: colour table of both sets, which pixel gives which chroma, pair counts, twins.
#include "kvapi/KVKBase/kernels/colour/RgbToYCbCr.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kvapi/KVKBase/kernels/colour/RgbToYCbCr_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

using Packed = std::array<uint8_t, 4>;  // Y0, Cb, Y1, Cr

// A pair of pixels (r, g, b) through the blue-first 32-bit packed kernel of one set.
Packed convertPair(std::array<int, 3> even, std::array<int, 3> odd, bool precise, uint8_t spare = 0) {
  // The arguments come as red, green, blue and are stored in reverse. `spare` goes into the fourth
  // byte of both pixels, so a caller can check that it has no effect.
  const uint8_t src[8] = {uint8_t(even[2]), uint8_t(even[1]), uint8_t(even[0]), spare,
                          uint8_t(odd[2]),  uint8_t(odd[1]),  uint8_t(odd[0]),  spare};
  Packed out{};
  (precise ? mmxRgb32ToYCbCrPrecise : mmxRgb32ToYCbCr)(src, 8, out.data(), 4, 2, 1);
  return out;
}

// The two sets differ by a few steps on the same colour: white is 237, 128, 128 in one and 233,
// 126, 126 in the precise one.
TEST(RgbToYCbCr, ColourTable) {
  const struct {
    std::array<int, 3> rgb;
    bool precise;
    uint8_t y, cb, cr;
  } cases[] = {{{0, 0, 0}, false, 16, 128, 128},        {{0, 0, 0}, true, 16, 128, 128},
               {{255, 255, 255}, false, 237, 128, 128}, {{255, 255, 255}, true, 233, 126, 126},
               {{255, 0, 0}, false, 81, 90, 239},       {{255, 0, 0}, true, 81, 90, 239},
               {{0, 255, 0}, false, 145, 54, 34},       {{0, 255, 0}, true, 144, 53, 34},
               {{0, 0, 255}, false, 41, 239, 110},      {{0, 0, 255}, true, 40, 239, 109}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rgb[0] << "," << c.rgb[1] << "," << c.rgb[2] << " precise=" << c.precise);
    // Both pixels are equal, so the result doesn't depend on which of them gives the chroma. Plain
    // red must come out as 81, 90, 81, 239.
    EXPECT_EQ((Packed{c.y, c.cb, c.y, c.cr}), convertPair(c.rgb, c.rgb, c.precise));
    EXPECT_EQ(convertPair(c.rgb, c.rgb, c.precise), convertPair(c.rgb, c.rgb, c.precise, 0xA5)) << "spare byte";
  }
}

// The plain set takes Cb from the even pixel and Cr from the odd one; the precise set does the
// reverse. With red then blue, the plain set gives the two low values, 90 and 110, and the precise
// set the two high ones, 239 and 239, so swapping or averaging the pixels would show.
TEST(RgbToYCbCr, SetsTakeChromaFromOppositePixels) {
  const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255};
  EXPECT_EQ((Packed{81, 90, 41, 110}), convertPair(red, blue, false));  // Cb of red, Cr of blue
  EXPECT_EQ((Packed{81, 239, 40, 239}), convertPair(red, blue, true));  // Cb of blue, Cr of red
}

// An odd width is rounded up to a whole pair: 5 pixels become 3 pairs, which is 6 luma samples and
// 3 of each chroma. The samples after them must keep the fill value, so here the rounding goes to
// 2 pixels and not to a larger group.
TEST(RgbToYCbCr, OddWidthConvertsWholePairs) {
  std::vector<uint8_t> src(24, 0), y(8, 0xEE), cb(4, 0xEE), cr(4, 0xEE);
  mmxRgb24ToYCbCrPlanar(src.data(), 24, y.data(), cb.data(), cr.data(), 8, 4, 5, 1);
  EXPECT_EQ((std::vector<uint8_t>{16, 16, 16, 16, 16, 16, 0xEE, 0xEE}), y);
  EXPECT_EQ((std::vector<uint8_t>{128, 128, 128, 0xEE}), cb);
  EXPECT_EQ((std::vector<uint8_t>{128, 128, 128, 0xEE}), cr);
}

TEST(RgbToYCbCr, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  for (RgbSourceLayout layout :
       {RgbSourceLayout::kBgrx, RgbSourceLayout::kRgbx, RgbSourceLayout::kBgr, RgbSourceLayout::kRgb})
    for (bool precise : {false, true}) {
      // The two layouts with an x carry a fourth byte per pixel. The scene needs this size because
      // the twins take their width in pairs, 2 * bytes source bytes each.
      const int bytes = layout == RgbSourceLayout::kBgrx || layout == RgbSourceLayout::kRgbx ? 4 : 3;
      SCOPED_TRACE(testing::Message() << bytes << " bytes precise=" << precise);
      kvtest::expectTwinsMatch(
          kRgbToYCbCrTwins, {{1, 2 * bytes}, {1, 4}}, [&](RgbToYCbCrFn fn, Scene& s, uint32_t pairs, uint32_t rows) {
            // For packed output the first pointer and pitch describe the whole picture, 4 bytes
            // per pair; the chroma pointers are null and the chroma pitch 0.
            fn(s.at(0), s.pitch(0), {s.at(1), nullptr, nullptr, s.pitch(1), 0, true}, pairs, rows, layout, precise);
          });
      kvtest::expectTwinsMatch(kRgbToYCbCrTwins, {{1, 2 * bytes}, {1, 2}, {1, 1}, {1, 1}},
                               [&](RgbToYCbCrFn fn, Scene& s, uint32_t pairs, uint32_t rows) {
                                 // For planar output a pair fills two luma samples and one of each
                                 // chroma, and both chroma planes share the pitch of area 2.
                                 fn(s.at(0), s.pitch(0), {s.at(1), s.at(2), s.at(3), s.pitch(1), s.pitch(2), false},
                                    pairs, rows, layout, precise);
                               });
    }
}

}  // namespace
