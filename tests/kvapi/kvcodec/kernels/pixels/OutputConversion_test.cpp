// Output conversion: the matrix and 8-bit mapping on known colours, row extents and pitches, and
// every twin against the reference.
#include "kvapi/kvcodec/kernels/pixels/OutputConversion.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kvapi/kvcodec/kernels/pixels/OutputConversion_twins.h"

namespace kvkernels {
namespace {

constexpr uint8_t kGuard = 0xA5;

// One-row planes of a single colour, `pixels` wide (chroma one per pair), and a guarded output.
struct Row {
  Row(int pixels, int16_t y, int16_t u, int16_t v)
      : luma(pixels + 2, y), cb((pixels + 1) / 2, u), cr((pixels + 1) / 2, v) {}
  std::vector<int16_t> luma, cb, cr;
  std::vector<uint8_t> out = std::vector<uint8_t>(64, kGuard);
};

std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }
std::vector<uint8_t> Head(const std::vector<uint8_t>& v, size_t n) { return {v.begin(), v.begin() + n}; }

TEST(OutputConversion, ColourMatrixOnKnownColours) {
  const struct {
    int16_t y, cb, cr;
    uint8_t r, g, b;
  } cases[] = {{-1792, 0, 0, 0, 0, 0},          // luma 16
               {0, 0, 0, 130, 130, 130},        // luma 128
               {1712, 0, 0, 254, 254, 254},     // luma 235
               {2032, 0, 0, 255, 255, 255},     // luma 255
               {-752, -608, 1792, 254, 0, 0}};  // luma 81, Cb 90, Cr 240
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "y=" << c.y << " cb=" << c.cb << " cr=" << c.cr);
    Row rgb(2, c.y, c.cb, c.cr), bgr(2, c.y, c.cb, c.cr), bgr24(2, c.y, c.cb, c.cr);
    convertRGB(rgb.luma.data(), 0, rgb.cb.data(), 0, rgb.cr.data(), 0, rgb.out.data(), 0, 2, 1);
    convertBGR(bgr.luma.data(), 0, bgr.cb.data(), 0, bgr.cr.data(), 0, bgr.out.data(), 0, 2, 1);
    convertBGR24(bgr24.luma.data(), 0, bgr24.cb.data(), 0, bgr24.cr.data(), 0, bgr24.out.data(), 0, 2, 1);
    EXPECT_EQ(Bytes({c.r, c.g, c.b, 0, c.r, c.g, c.b, 0, kGuard}), Head(rgb.out, 9));
    EXPECT_EQ(Bytes({c.b, c.g, c.r, 0, c.b, c.g, c.r, 0, kGuard}), Head(bgr.out, 9));
    EXPECT_EQ(Bytes({c.b, c.g, c.r, c.b, c.g, c.r, kGuard}), Head(bgr24.out, 7));
  }
}

TEST(OutputConversion, EightBitMappingRoundsHalvesUpAndClamps) {
  const struct {
    int16_t sample;
    uint8_t value;
  } cases[] = {{8, 129},    {7, 128},     {-8, 128},  {-9, 127},  {2023, 254},
               {2024, 255}, {32767, 255}, {-2040, 1}, {-2041, 0}, {-32768, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    Row r(2, c.sample, c.sample, c.sample);
    convertYUY2(r.luma.data(), 0, r.cb.data(), 0, r.cr.data(), 0, r.out.data(), 0, 2, 1);
    EXPECT_EQ(Bytes({c.value, c.value, c.value, c.value, kGuard}), Head(r.out, 5));
    using Grey = void (*)(const int16_t*, int, uint8_t*, int, int, int);
    const struct {
      Grey fn;
      std::vector<uint8_t> pixel;
    } greys[] = {{convertGreyYUY2, Bytes({c.value, 128})},
                 {convertGrey32, Bytes({c.value, c.value, c.value, 0})},
                 {convertGrey24, Bytes({c.value, c.value, c.value})},
                 {convertGrey8, Bytes({c.value})}};
    for (const auto& g : greys) {
      std::vector<uint8_t> out(16, kGuard), expected(16, kGuard);
      g.fn(r.luma.data(), 0, out.data(), 0, 1, 1);
      std::copy(g.pixel.begin(), g.pixel.end(), expected.begin());
      EXPECT_EQ(expected, out);
    }
  }
}

// Rows land line pitch x unit bytes apart; odd widths write a whole last pair in colour and exactly
// `width` pixels in grey; zero sizes write nothing.
TEST(OutputConversion, RowExtentsAndPitches) {
  const int width = 3, height = 2, lumaPitch = 8;
  std::vector<int16_t> luma(lumaPitch * height, 0), chroma(4 * height, 0);
  luma[3] = luma[lumaPitch + 3] = 1712;  // the sample past the width: white in the extra pixel
  struct Kernel {
    const char* name;
    int bytesPerPixel, unit, pixelsPerRow;
    void (*run)(const int16_t*, const int16_t*, uint8_t*, int, int, int);
  };
  const Kernel kernels[] = {
      {"YUY2", 2, 2, 4,
       [](const int16_t* y, const int16_t* c, uint8_t* o, int p, int w, int h) {
         convertYUY2(y, 8, c, 4, c, 4, o, p, w, h);
       }},
      {"RGB", 4, 4, 4,
       [](const int16_t* y, const int16_t* c, uint8_t* o, int p, int w, int h) {
         convertRGB(y, 8, c, 4, c, 4, o, p, w, h);
       }},
      {"BGR24", 3, 4, 4,
       [](const int16_t* y, const int16_t* c, uint8_t* o, int p, int w, int h) {
         convertBGR24(y, 8, c, 4, c, 4, o, p, w, h);
       }},
      {"GreyYUY2", 2, 2, 3,
       [](const int16_t* y, const int16_t*, uint8_t* o, int p, int w, int h) { convertGreyYUY2(y, 8, o, p, w, h); }},
      {"Grey32", 4, 4, 3,
       [](const int16_t* y, const int16_t*, uint8_t* o, int p, int w, int h) { convertGrey32(y, 8, o, p, w, h); }},
      {"Grey24", 3, 4, 3,
       [](const int16_t* y, const int16_t*, uint8_t* o, int p, int w, int h) { convertGrey24(y, 8, o, p, w, h); }},
      {"Grey8", 1, 1, 3,
       [](const int16_t* y, const int16_t*, uint8_t* o, int p, int w, int h) { convertGrey8(y, 8, o, p, w, h); }}};
  const int linePitch = 8;
  for (const Kernel& k : kernels) {
    SCOPED_TRACE(k.name);
    const size_t line = size_t{linePitch} * k.unit;
    std::vector<uint8_t> out(line * height, kGuard);
    k.run(luma.data(), chroma.data(), out.data(), linePitch, width, height);
    for (int r = 0; r < height; ++r) {
      for (size_t i = 0; i < line; ++i) {
        ASSERT_EQ(i < size_t(k.pixelsPerRow * k.bytesPerPixel), out[r * line + i] != kGuard)
            << "row " << r << " byte " << i;
      }
    }
    if (k.pixelsPerRow == 4 && k.bytesPerPixel > 2) {
      EXPECT_EQ(254, out[3 * k.bytesPerPixel]);  // from luma[3]
    }
    std::vector<uint8_t> untouched(line * height, kGuard);
    k.run(luma.data(), chroma.data(), untouched.data(), linePitch, 0, height);
    k.run(luma.data(), chroma.data(), untouched.data(), linePitch, width, 0);
    EXPECT_EQ(std::vector<uint8_t>(line * height, kGuard), untouched);
  }
}

TEST(OutputConversion, TwinsMatchTheReference) {
  std::mt19937 rng(110);
  auto sample = [&] {  // mostly picture values, some at the 16-bit limits
    const uint32_t r = rng();
    return static_cast<int16_t>(r % 8 == 0 ? static_cast<int16_t>(r >> 16) : static_cast<int>(r >> 16) % 4400 - 2200);
  };
  const auto& ref = kOutputConversionScalar;
  for (const OutputConversionTwin& twin : kOutputConversionTwins) {
    if (!kernelIsaAllowed(twin.isa) || twin.fn == &ref) continue;
    const OutputConversionRows& t = *twin.fn;
    for (int pixels : {1, 2, 7, 15, 16, 17, 31, 33, 65, 721})
      for (int offset : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << twin.name << " pixels=" << pixels << " offset=" << offset);
        const int pairs = (pixels + 1) / 2;
        std::vector<int16_t> y(2 * pairs + offset), cb(pairs + offset), cr(pairs + offset);
        for (auto* v : {&y, &cb, &cr})
          for (auto& s : *v) s = sample();
        const ColourRowFn colour[][2] = {{ref.yuy2, t.yuy2}, {ref.rgb, t.rgb}, {ref.bgr, t.bgr}, {ref.bgr24, t.bgr24}};
        for (const auto& fn : colour) {
          std::vector<uint8_t> a(8 * pairs + 16 + offset, kGuard), b = a;
          fn[0](y.data() + offset, cb.data() + offset, cr.data() + offset, a.data() + offset, pairs);
          fn[1](y.data() + offset, cb.data() + offset, cr.data() + offset, b.data() + offset, pairs);
          ASSERT_EQ(a, b);
        }
        const GreyRowFn grey[][2] = {
            {ref.greyYuy2, t.greyYuy2}, {ref.grey32, t.grey32}, {ref.grey24, t.grey24}, {ref.grey8, t.grey8}};
        for (const auto& fn : grey) {
          std::vector<uint8_t> a(4 * pixels + 16 + offset, kGuard), b = a;
          fn[0](y.data() + offset, a.data() + offset, pixels);
          fn[1](y.data() + offset, b.data() + offset, pixels);
          ASSERT_EQ(a, b);
        }
      }
  }
}

}  // namespace
}  // namespace kvkernels
