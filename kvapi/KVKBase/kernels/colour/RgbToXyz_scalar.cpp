// RgbToXyz_scalar.cpp - reference RGB to XYZ conversion, one pixel at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/colour/RgbToXyz.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// Each product is rounded down on its own, so the result equals the high half of a 16-bit
// multiply, which the SSE2 twin relies on. For v = 255 and c = 6758 it is 6893160 >> 16 = 105.
int term(int v, int c) { return (4 * v * c) >> 16; }
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void convertRgbToXyz_scalar(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z,
                            int32_t planePitch, uint32_t width, uint32_t rows, uint32_t bytesPerPixel, bool redFirst) {
  for (uint32_t row = 0; row < rows; ++row) {
    const uint8_t* in = areaRow(src, srcPitch, row);
    uint8_t* rx = areaRow(x, planePitch, row);
    uint8_t* ry = areaRow(y, planePitch, row);
    uint8_t* rz = areaRow(z, planePitch, row);
    for (uint32_t i = 0; i < width; ++i) {
      // Pixels are addressed by byte stride, so pixel 5 of a 24-bit row starts at byte 15.
      const uint8_t* p = in + bytesPerPixel * i;
      const int r = redFirst ? p[0] : p[2], g = p[1], b = redFirst ? p[2] : p[0];
      rx[i] = clampByte(term(r, 6758) + term(g, 5859) + term(b, 2956));
      ry[i] = clampByte(term(r, 3484) + term(g, 11717) + term(b, 1182));
      // Z is the sum that needs the upper clamp: white gives 4 + 30 + 242 = 276, stored as 255,
      // while X reaches 242 and Y 254.
      rz[i] = clampByte(term(r, 317) + term(g, 1953) + term(b, 15569));
    }
  }
}
