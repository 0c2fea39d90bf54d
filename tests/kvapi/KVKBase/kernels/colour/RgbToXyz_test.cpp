// RGB to XYZ kernels: colour table in every byte order, the ignored fourth byte, twins.
#include "kvapi/KVKBase/kernels/colour/RgbToXyz.h"

#include <gtest/gtest.h>

#include <array>

#include "kvapi/KVKBase/kernels/colour/RgbToXyz_twins.h"
#include "tests/kvapi/KVKBase/kernels/TwinCheck.h"

namespace {

// Each colour fills a 16-pixel row, so a kernel that works in groups must give the same result in
// every position of a group. The table is in red, green, blue order and each kernel gets the bytes
// in its own order.
TEST(RgbToXyz, ColourTableInEveryByteOrder) {
  const struct {
    uint8_t r, g, b, x, y, z;
  } cases[] = {{0, 0, 0, 0, 0, 0},
               {255, 255, 255, 242, 254, 255},
               {255, 0, 0, 105, 54, 4},
               {0, 255, 0, 91, 182, 30},
               {0, 0, 255, 46, 18, 242}};
  using Kernel = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, uint32_t, uint32_t);
  const struct {
    Kernel fn;
    int bytes;
    bool redFirst;
  } kernels[] = {{mmxRgb32ToXyz, 4, false},
                 {mmxRgb24ToXyz, 3, false},
                 {mmxRgb32RedFirstToXyz, 4, true},
                 {mmxRgb24RedFirstToXyz, 3, true}};
  for (const auto& k : kernels)
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b) << " bytes=" << k.bytes
                                      << " redFirst=" << k.redFirst);
      // Sized for 16 pixels of 4 bytes plus 8 spare bytes; the 3-byte kernels use the first 48
      // bytes.
      uint8_t src[16 * 4 + 8] = {};
      for (int i = 0; i < 16; ++i) {
        uint8_t* p = src + k.bytes * i;
        p[0] = k.redFirst ? c.r : c.b, p[1] = c.g, p[2] = k.redFirst ? c.b : c.r;
        // The value changes from pixel to pixel (0, 37, 74 and so on, modulo 256), so a kernel
        // that let it into a sum would give uneven results along the row.
        if (k.bytes == 4) p[3] = static_cast<uint8_t>(37 * i);  // ignored
      }
      std::array<uint8_t, 16> x{}, y{}, z{};
      k.fn(src, 64, x.data(), y.data(), z.data(), 16, 16, 1);
      for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(c.x, x[i]) << i;
        ASSERT_EQ(c.y, y[i]) << i;
        ASSERT_EQ(c.z, z[i]) << i;
      }
    }
}

TEST(RgbToXyz, EveryTwinMatchesScalar) {
  using kvtest::Scene;
  // `bytes` and `redFirst` are passed to the twin at run time, so four rounds cover the four
  // source layouts.
  for (uint32_t bytes : {3u, 4u})
    for (bool redFirst : {false, true})
      kvtest::expectTwinsMatch(kRgbToXyzTwins, {{1, int(bytes)}, {1, 3}},
                               [&](RgbToXyzFn fn, Scene& s, uint32_t width, uint32_t rows) {
                                 // X, Y and Z share one pitch: three bands of one area.
                                 uint8_t* plane = s.at(1);
                                 // The bands start at 0, width + 2 and 2 * width + 4. A row thus
                                 // ends at 3 * width + 4, inside a pitch of at least 3 * width +
                                 // 25, and the two-byte gaps show a write past the end of X or Y.
                                 fn(s.at(0), s.pitch(0), plane, plane + width + 2, plane + 2 * width + 4, s.pitch(1),
                                    width, rows, bytes, redFirst);
                               });
}

}  // namespace
