// Field conversion to luma and chroma: known colours, placement on every second line, the two byte
// orders, and empty sizes.
#include "kvapi/kvcodec/ConvertToYuv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Bytes per line in every plane: a margin of four columns, the few samples a test writes, and
// spare room on the right where a stray write would show.
constexpr int kPitch = 24;
// 0x55 is 85, which is none of the luma or chroma values expected below, so an untouched sample
// can't be mistaken for a converted one.
constexpr int8_t kUnwritten = 0x55;

struct Planes {
  explicit Planes(int lines)
      : y(kPitch * lines, kUnwritten), u(kPitch * lines, kUnwritten), v(kPitch * lines, kUnwritten) {}
  std::vector<int8_t> y, u, v;
};

// The two packers put different filler in the top byte, so equal planes from both also show that
// this byte has no influence on the result.
uint32_t Rgbx(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 0xEEu << 24; }
uint32_t Bgrx(uint32_t r, uint32_t g, uint32_t b) { return b | g << 8 | r << 16 | 0x11u << 24; }

TEST(ConvertToYuv, KnownColoursInBothByteOrders) {
  const struct {
    uint32_t r, g, b;
    int y, cb, cr;
  } cases[] = {{0, 0, 0, -112, 0, 0},
               {255, 255, 255, 107, 0, 0},
               {0, 0, 255, -87, 111, -18},
               {255, 0, 0, -46, -37, 111},
               {0, 255, 0, 16, -74, -93}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    const uint32_t rgbx[2] = {Rgbx(c.r, c.g, c.b), Rgbx(c.r, c.g, c.b)};
    const uint32_t bgrx[2] = {Bgrx(c.r, c.g, c.b), Bgrx(c.r, c.g, c.b)};
    Planes a(11), b(11);
    convertRgbxToYuv(a.y.data(), kPitch, a.u.data(), kPitch, a.v.data(), kPitch, 2, 1, rgbx, 2);
    convertBgrxToYuv(b.y.data(), kPitch, b.u.data(), kPitch, b.v.data(), kPitch, 2, 1, bgrx, 2);
    const int at = 10 * kPitch + 4;
    EXPECT_EQ(c.y, a.y[at]);
    EXPECT_EQ(c.y, a.y[at + 1]);
    EXPECT_EQ(c.cb, a.u[at]);
    EXPECT_EQ(c.cr, a.v[at]);
    // Two pixels share one chroma sample, so the next position stays untouched.
    EXPECT_EQ(kUnwritten, a.u[at + 1]);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.v, b.v);
  }
}

// Row r lands on line 10 + 2r; chroma comes from even pixels; nothing else is written.
TEST(ConvertToYuv, WritesEverySecondLineFromLineTen) {
  // The source pitch counts pixels and exceeds the width, so row 1 starts at src[4]; a converter
  // that stepped by width would read the red pixel from the wrong column. The odd width still
  // gives two chroma samples, from pixels 0 and 2.
  const int width = 3, height = 2, srcPitch = 4;
  std::vector<uint32_t> src(srcPitch * height, Rgbx(0, 0, 0));
  src[1] = Rgbx(255, 255, 255);         // odd pixel: luma only
  src[srcPitch + 2] = Rgbx(255, 0, 0);  // row 1, even pixel 2: chroma column 1
  Planes p(14);
  convertRgbxToYuv(p.y.data(), kPitch, p.u.data(), kPitch, p.v.data(), kPitch, width, height, src.data(), srcPitch);
  for (int i = 0; i < kPitch * 14; ++i) {
    const int line = i / kPitch, col = i % kPitch - 4;
    const bool onLine = line == 10 || line == 12;
    const int r = (line - 10) / 2;
    SCOPED_TRACE(testing::Message() << "line " << line << " col " << col);
    if (onLine && col >= 0 && col < width)
      EXPECT_EQ(r == 0 && col == 1 ? 107 : r == 1 && col == 2 ? -46 : -112, p.y[i]);
    else
      EXPECT_EQ(kUnwritten, p.y[i]);
    if (onLine && col >= 0 && col < 2)
      EXPECT_EQ(r == 1 && col == 1 ? 111 : 0, p.v[i]);
    else
      EXPECT_EQ(kUnwritten, p.v[i]);
  }
  // Either size being zero or negative must write nothing, even though the buffers and source are
  // valid.
  Planes none(14);
  for (auto [w, h] : {std::pair{0, 2}, std::pair{3, 0}, std::pair{-1, 2}, std::pair{3, -4}})
    convertBgrxToYuv(none.y.data(), kPitch, none.u.data(), kPitch, none.v.data(), kPitch, w, h, src.data(), srcPitch);
  EXPECT_EQ(Planes(14).y, none.y);
  EXPECT_EQ(Planes(14).u, none.u);
  EXPECT_EQ(Planes(14).v, none.v);
}

}  // namespace
