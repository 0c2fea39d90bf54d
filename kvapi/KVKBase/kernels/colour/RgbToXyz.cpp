// RgbToXyz.cpp - the RGB to XYZ kernels over the selected twin.
#include "kvapi/KVKBase/kernels/colour/RgbToXyz_twins.h"

namespace {

// The four public kernels all end here; they differ only in the pixel stride and in which end of
// the pixel holds red.
void convert(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
             uint32_t width, uint32_t rows, uint32_t bytesPerPixel, bool redFirst) {
  // The twin is picked once, on the first call; C++ guards the initialisation of a local static,
  // so concurrent first calls are fine.
  static const RgbToXyzFn fn = pickKernelTwin(kRgbToXyzTwins);
  fn(src, srcPitch, x, y, z, planePitch, width, rows, bytesPerPixel, redFirst);
}

}  // namespace

void mmxRgb32ToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                   uint32_t width, uint32_t rows) {
  // With a stride of 4 and redFirst false, red comes from byte 2 and byte 3 is stepped over.
  convert(src, srcPitch, x, y, z, planePitch, width, rows, 4, false);
}
void mmxRgb24ToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                   uint32_t width, uint32_t rows) {
  convert(src, srcPitch, x, y, z, planePitch, width, rows, 3, false);
}
void mmxRgb32RedFirstToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                           uint32_t width, uint32_t rows) {
  // redFirst only swaps the roles of bytes 0 and 2; green is byte 1 in every layout.
  convert(src, srcPitch, x, y, z, planePitch, width, rows, 4, true);
}
void mmxRgb24RedFirstToXyz(const uint8_t* src, int32_t srcPitch, uint8_t* x, uint8_t* y, uint8_t* z, int32_t planePitch,
                           uint32_t width, uint32_t rows) {
  convert(src, srcPitch, x, y, z, planePitch, width, rows, 3, true);
}
