// ConverterFixture.h - small bitmaps for the pixel converter tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include "kvapi/KVKBase/Bitmap.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace kvtest {

using BitmapPtr = std::unique_ptr<Bitmap>;

inline BitmapPtr makeBitmap(uint32_t format, uint32_t width, uint32_t height) {
  return BitmapPtr(new Bitmap(format, width, height, 0, true, 0, 0));
}

template <typename T = uint8_t>
T* sample(const Bitmap& b, uint32_t plane, int x, int y) {
  return reinterpret_cast<T*>(b.getPlane(plane)->getRow(y)) + x;
}

// Random bytes over every byte-sample plane row (pixels only).
inline void fillRandom(Bitmap& b, unsigned seed) {
  std::mt19937 rng(seed);
  for (uint32_t p = 0; p < b.getPlaneCount(); ++p) {
    const Plane& plane = *b.getPlane(p);
    for (uint32_t y = 0; y < plane.getHeight(); ++y)
      for (uint32_t i = 0; i < plane.getWidth() * plane.getPixelSize(); ++i)
        plane.getRow(int(y))[i] = static_cast<uint8_t>(rng());
  }
}

// Copies the pixels of every plane, exactly the row bytes.
inline void copyPixelsExactly(const Bitmap& from, Bitmap& to) {
  for (uint32_t p = 0; p < from.getPlaneCount(); ++p) {
    const Plane& a = *from.getPlane(p);
    for (uint32_t y = 0; y < a.getHeight(); ++y)
      std::copy(a.getRow(int(y)), a.getRow(int(y)) + a.getWidth() * a.getPixelSize(), to.getPlane(p)->getRow(int(y)));
  }
}

// Sets useSimdKernels while alive: the kernels (simd) or the portable loops.
class SimdSwitch {
 public:
  explicit SimdSwitch(bool simd) : saved(useSimdKernels) { useSimdKernels = simd; }
  ~SimdSwitch() { useSimdKernels = saved; }
  SimdSwitch(const SimdSwitch&) = delete;
  SimdSwitch& operator=(const SimdSwitch&) = delete;

 private:
  uint8_t saved;
};

// Runs the portable loops while alive.
class PortableLoops : public SimdSwitch {
 public:
  PortableLoops() : SimdSwitch(false) {}
};

}  // namespace kvtest
