// ConvertToYuv.cpp - the field conversion for both byte orders.
#include "kvapi/kvcodec/ConvertToYuv.h"

#include <cstddef>

namespace {

// Converts a picture into every second line of three separate planes, starting at a fixed offset
// inside each. Both public functions share ConvertField and differ only in the shifts that pick
// red and blue out of a pixel.
constexpr int kFirstLine = 10;
constexpr int kFirstColumn = 4;

// The cast to int drops the fraction towards zero, so -0.9 becomes 0; the result must already fit
// in eight signed bits.
inline int8_t Truncated(double v) { return static_cast<int8_t>(static_cast<int>(v)); }

// `redShift` and `blueShift` are the bit positions of red and blue in a source pixel.
void ConvertField(int8_t* luma, int lumaPitch, int8_t* cb, int cbPitch, int8_t* cr, int crPitch, int width, int height,
                  const uint32_t* source, int sourcePitch, int redShift, int blueShift) {
  if (width <= 0 || height <= 0) return;
  for (int r = 0; r < height; ++r) {
    const ptrdiff_t line = kFirstLine + 2 * ptrdiff_t{r};
    int8_t* y = luma + line * lumaPitch + kFirstColumn;
    int8_t* u = cb + line * cbPitch + kFirstColumn;
    int8_t* v = cr + line * crPitch + kFirstColumn;
    const uint32_t* row = source + ptrdiff_t{r} * sourcePitch;
    for (int x = 0; x < width; ++x) {
      const double red = (row[x] >> redShift) & 0xFF, green = (row[x] >> 8) & 0xFF, blue = (row[x] >> blueShift) & 0xFF;
      // White, 255 in all three colours, gives about 219 - 112 = 107, and black gives -112.
      y[x] = Truncated(((129.057 * green + 25.064 * blue) + 65.738 * red) / 256 - 112);
      // An odd width still gets a chroma sample for its last pixel: width 5 writes three, from
      // pixels 0, 2 and 4.
      if (x % 2 == 0) {
        u[x / 2] = Truncated((112.439 * blue - (74.494 * green + 37.945 * red)) / 256);
        v[x / 2] = Truncated(((112.439 * red - 94.154 * green) - 18.285 * blue) / 256);
      }
    }
  }
}

}  // namespace

void convertRgbxToYuv(int8_t* luma, int lumaPitch, int8_t* cb, int cbPitch, int8_t* cr, int crPitch, int width,
                      int height, const uint32_t* source, int sourcePitch) {
  ConvertField(luma, lumaPitch, cb, cbPitch, cr, crPitch, width, height, source, sourcePitch, 0, 16);
}

void convertBgrxToYuv(int8_t* luma, int lumaPitch, int8_t* cb, int cbPitch, int8_t* cr, int crPitch, int width,
                      int height, const uint32_t* source, int sourcePitch) {
  ConvertField(luma, lumaPitch, cb, cbPitch, cr, crPitch, width, height, source, sourcePitch, 16, 0);
}
