// PlaneArithmetic.cpp - sample arithmetic with constants and other planes, and mask selection.
#include <cstddef>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/PlaneSampleAccess.h"
#include "kvapi/KVKBase/kernels/AddSigned.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace {

// Widened to size_t before the multiplication so that a large plane cannot overflow 32 bits. Pitch
// rather than width is counted, so the padding at the end of each row belongs to the run.
size_t runBytes(const Plane& p) { return size_t{p.m_pitch} * p.m_height; }

// f(this byte, other byte) over this plane's pitch x height bytes from pixel (0, 0).
template <typename Fn>
void overRun(Plane& self, const Plane& other, Fn f) {
  // Both planes are walked as one unbroken run with this plane's pitch. Bytes line up only if the
  // rows lie back to back and the other plane has the same pitch and at least as many rows.
  uint8_t* a = self.m_rowTable[0];
  const uint8_t* b = other.m_rowTable[0];
  // Results keep their low eight bits, so they wrap instead of saturating: 270 is stored as 14.
  for (size_t i = 0, n = runBytes(self); i < n; ++i) a[i] = static_cast<uint8_t>(f(int{a[i]}, int{b[i]}));
}

// f(this sample, other sample) over width x height 16-bit samples.
template <typename Fn>
void overSamples16(Plane& self, const Plane& other, Fn f) {
  // Goes through both row tables, so the pitches may differ, but the other plane must hold at
  // least this width and height.
  for (uint32_t y = 0; y < self.m_height; ++y)
    for (uint32_t x = 0; x < self.m_width; ++x)
      writeSample16(self.m_rowTable[y], x,
                    f(readSample16(self.m_rowTable[y], x), readSample16(other.m_rowTable[y], x)));
}

template <typename Fn>
void eachSample16(Plane& self, Fn f) {
  for (uint32_t y = 0; y < self.m_height; ++y)
    for (uint32_t x = 0; x < self.m_width; ++x)
      writeSample16(self.m_rowTable[y], x, f(readSample16(self.m_rowTable[y], x)));
}

template <typename ByteFn, typename WordFn>
void withOther(Plane& self, const Plane& other, ByteFn onBytes, WordFn onWords) {
  // The other plane's pixel size picks the branch, not this plane's. With a size other than 1 or 2
  // nothing changes.
  if (other.m_pixelSize == 1)
    overRun(self, other, onBytes);
  else if (other.m_pixelSize == 2)
    overSamples16(self, other, onWords);
}

}  // namespace

void Plane::scale16(int32_t factor) {
  // The factor has 14 fraction bits, so 16384 stands for 1.0. The unsigned product avoids signed
  // overflow. Negative results are raised by one after the shift: -3 with factor 8192 gives
  // -24576, shifted to -2, stored as -1.
  eachSample16(*this, [factor](int v) {
    const auto r =
        static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(factor)) >> 14);
    return r < 0 ? r + 1 : int{r};
  });
}

void Plane::dequantize16(int32_t step) {
  // Rebuilds a value from an odd multiple of the step, and zero stays zero. With step 10, 3 gives
  // 70 >> 5 = 2, while -3 gives -70 >> 5 = -3, because the shift rounds downwards.
  eachSample16(*this, [step](int v) {
    return v > 0 ? ((2 * v + 1) * step) >> 5 : v < 0 ? ((2 * v - 1) * step) >> 5 : 0;
  });
}

void Plane::addConstant16(int32_t c) {
  if (c != 0) eachSample16(*this, [c](int v) { return v + c; });
}

void Plane::subtract(const Plane& other) {
  // Bytes hold half the difference around 128: 200 - 100 gives 178. The result stays within 1 to
  // 255, so it cannot wrap.
  withOther(
      *this, other, [](int a, int b) { return (a - b) / 2 + 128; }, [](int a, int b) { return a - b; });
}

void Plane::reverseSubtract(const Plane& other) {
  withOther(
      *this, other, [](int a, int b) { return (b - a) / 2 + 128; }, [](int a, int b) { return b - a; });
}

void Plane::add(const Plane& other) {
  // For bytes this undoes subtract, up to the bit lost in halving. The doubled offset of 128 is
  // 256 and vanishes in the wrap: 100 + 2 * 178 = 456 is stored as 200.
  withOther(
      *this, other, [](int a, int b) { return a + 2 * b; }, [](int a, int b) { return a + b; });
}

void Plane::addConstant8(uint8_t c) {
  if (c == 0) return;
  uint8_t* a = m_rowTable[0];
  for (size_t i = 0, n = runBytes(*this); i < n; ++i) a[i] = static_cast<uint8_t>(a[i] + c);
}

void Plane::doubleAndAdd(const Plane& other) {
  // Here this plane holds the halved difference and is also the destination, with the other plane
  // as the base: 2 * 178 + 100 again ends as 200.
  if (useSimdKernels) {
    if (m_width > 0 && m_height > 0)
      mmxAddTwiceSigned8(other.m_rowTable[0], static_cast<int32_t>(other.m_pitch), m_rowTable[0],
                         static_cast<int32_t>(m_pitch), m_rowTable[0], static_cast<int32_t>(m_pitch), m_width,
                         m_height);
    return;
  }
  overRun(*this, other, [](int a, int b) { return 2 * a + b; });
}

void Plane::setPlusConstant(const Plane& other, int32_t c) {
  const uint32_t from = other.m_pixelSize, to = m_pixelSize;
  if ((from != 1 && from != 2) || (to != 1 && to != 2)) return;
  for (uint32_t y = 0; y < m_height; ++y)
    for (uint32_t x = 0; x < m_width; ++x) {
      const uint8_t* in = other.m_rowTable[y];
      // Going from two bytes to one, only the first byte of the sample is read. On a little-endian
      // machine that is the low half, which is enough because the sum is cut to eight bits anyway.
      const int32_t v = from == 1 ? in[x] : to == 1 ? in[2 * x] : readSample16(in, x);
      if (to == 1)
        m_rowTable[y][x] = static_cast<uint8_t>(v + c);
      else
        writeSample16(m_rowTable[y], x, v + c);
    }
}

void Plane::maskSelect8(const Plane& mask, int32_t a, int32_t b, int32_t c) {
  // A sample survives only if it equals b and its mask byte equals c; otherwise it becomes a. A b
  // or c outside 0 to 255 can match nothing.
  overRun(*this, mask, [a, b, c](int s, int m) { return s == b && m == c ? s : a; });
}

void Plane::maskSelect16(const Plane& mask, int32_t a, int32_t b, int32_t c) {
  overSamples16(*this, mask, [a, b, c](int s, int m) {
    // Narrowing b and c lets 65535 match a sample of -1.
    return s == static_cast<int16_t>(b) && m == static_cast<int16_t>(c) ? s : a;
  });
}

void Plane::fillSamples16(int16_t* destination, int16_t value, int32_t n) {
  // n counts samples, not bytes, and zero or less writes nothing.
  for (int32_t i = 0; i < n; ++i) destination[i] = value;
}
