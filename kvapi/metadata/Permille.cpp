// Permille.cpp - pixel and per-mille conversions.
#include "kvapi/metadata/Permille.h"

#include <cmath>

namespace {

// a * b + c in 32 bits, wrapping as the coordinates' own type does.
int32_t mulAdd32(int32_t a, int32_t b, int32_t c) {
  // Unsigned arithmetic wraps by definition, whereas signed overflow would be undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b) + static_cast<uint32_t>(c));
}

// Adding 500 rounds to the nearest pixel for values from 0 up: 500 of 640 gives 320500 / 1000 =
// 320. At 1000 the quotient is 640, one past the last pixel, hence the step back to 639.
int32_t toPixel(int32_t permille, int32_t extent) {
  const int32_t p = mulAdd32(permille, extent, 500) / 1000;
  return p == extent ? extent - 1 : p;
}

int32_t toPermille(int32_t pixel, int32_t extent) { return mulAdd32(1000, pixel, extent / 2) / extent; }

void setIntegers(DualPoint& p) {
  p.x = static_cast<int32_t>(std::trunc(p.dx + 0.5));
  p.y = static_cast<int32_t>(std::trunc(p.dy + 0.5));
}

}  // namespace

void permilleToPixel(const MPoint& permille, MPoint& pixel, int32_t width, int32_t height) {
  pixel = {toPixel(permille.x, width), toPixel(permille.y, height)};
}

void pixelToPermille(const MPoint& pixel, MPoint& permille, int32_t width, int32_t height) {
  permille = {toPermille(pixel.x, width), toPermille(pixel.y, height)};
}

void pixelToPermilleD(const DualPoint& pixel, DualPoint& permille, int32_t width, int32_t height) {
  // Both inputs are read before any write, so pixel and permille may be the same object.
  const double x = pixel.dx, y = pixel.dy;
  // The 1.5 is rounding plus an offset of one: pixel 320 of 640 gives 501. permilleToPixelD()
  // turns 501 into trunc(321.28 - 0.5) = 320 again.
  permille.dx = std::trunc(x * 1000 / width + 1.5);
  permille.dy = std::trunc(y * 1000 / height + 1.5);
  setIntegers(permille);
}

void permilleToPixelD(const DualPoint& permille, DualPoint& pixel, int32_t width, int32_t height) {
  const double x = permille.dx, y = permille.dy;
  pixel.dx = std::trunc((x + 1.0) * width * 0.001 - 0.5);
  pixel.dy = std::trunc((y + 1.0) * height * 0.001 - 0.5);
  setIntegers(pixel);
}
