// YCbCrToRgb_scalar.cpp - reference YCbCr to RGB conversion, one pixel at a time.
#include <algorithm>

#include "kvapi/KVKBase/kernels/colour/YCbCrToRgb.h"
#include "kvapi/KVKBase/kernels/common/AreaRows.h"

namespace {

// The upper 16 bits of a signed 16 x 16-bit product (arithmetic shift rounds down).
int highProduct(int a, int b) { return (a * b) >> 16; }

// Needed because valid input can leave the byte range: Y 235 with Cr 240 gives red 434 before the
// clamp, and Y 16 with Cr 0 gives -204.
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void storePixel(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, RgbLayout layout) {
  switch (layout) {
    case RgbLayout::kBgr0: out[0] = b, out[1] = g, out[2] = r, out[3] = 0; break;
    case RgbLayout::kRgb0: out[0] = r, out[1] = g, out[2] = b, out[3] = 0; break;
    case RgbLayout::kBgr: out[0] = b, out[1] = g, out[2] = r; break;
    case RgbLayout::kRgb: out[0] = r, out[1] = g, out[2] = b; break;
  }
}

// Neutral chroma adds nothing, so Y 235 with Cb and Cr 128 gives luma 8160 and (8160 + 16) >> 5 =
// 255 in all three channels.
void convertPixel(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* out, RgbLayout layout) {
  const int luma = (std::max(y - 16, 0) * 256 * 9539) >> 16;
  const int cb128 = (cb - 128) * 128, cr128 = (cr - 128) * 128;
  const int rv = highProduct(cr128, 26149), gv = highProduct(cr128, 13320);
  // Bu is doubled after the high product is rounded down. The vector twins do the same; doubling
  // the factor instead could change the lowest bit.
  const int gu = highProduct(cb128, 6419), bu = 2 * highProduct(cb128, 16525);
  storePixel(out, clampByte((luma + rv + 16) >> 5), clampByte((luma - (gv + gu) + 16) >> 5),
             clampByte((luma + bu + 16) >> 5), layout);
}

}  // namespace

void convertYCbCrToRgb_scalar(const YCbCrSource& src, uint8_t* dst, int32_t dstPitch, uint32_t width, uint32_t rows,
                              RgbLayout layout) {
  const uint32_t bytes = layout == RgbLayout::kBgr0 || layout == RgbLayout::kRgb0 ? 4 : 3;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* y = areaRow(src.y, src.yPitch, r);
    uint8_t* out = areaRow(dst, dstPitch, r);
    if (src.packed) {
      // Both pixels of a pair share its chroma: pixel 5 reads Y at byte 10, Cb at 9 and Cr at 11.
      // An odd width still reads both chroma bytes of its last pair.
      for (uint32_t x = 0; x < width; ++x)
        convertPixel(y[2 * x], y[4 * (x / 2) + 1], y[4 * (x / 2) + 3], out + bytes * x, layout);
    } else {
      const uint8_t* cb = areaRow(src.cb, src.chromaPitch, r);
      const uint8_t* cr = areaRow(src.cr, src.chromaPitch, r);
      for (uint32_t x = 0; x < width; ++x) convertPixel(y[x], cb[x / 2], cr[x / 2], out + bytes * x, layout);
    }
  }
}
