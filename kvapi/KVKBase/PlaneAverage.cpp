// PlaneAverage.cpp - running averages, blends, low-byte moves and fixed-point conversions.
#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/PlaneSampleAccess.h"
#include "kvapi/KVKBase/kernels/Fixed16.h"
#include "kvapi/KVKBase/kernels/LowBytes16.h"
#include "kvapi/KVKBase/kernels/RunningAverage.h"
#include "kvapi/KVKBase/kernels/WeightedBlend8.h"
#include "kvapi/KVKBase/useSimdKernels.h"

namespace {

int32_t pitchOf(const Plane& p) { return static_cast<int32_t>(p.m_pitch); }

// Callers test this before they take the address of row 0 for a kernel.
bool empty(uint32_t width, uint32_t height) { return width == 0 || height == 0; }

// The plane's const does not carry over to the samples, so the same helper serves kernel sources
// and destinations.
int16_t* samples(const Plane& p) { return reinterpret_cast<int16_t*>(p.m_rowTable[0]); }

}  // namespace

// The right and bottom edges are exclusive. The rectangle is read at (x0, y0) in the input and
// lands at (dx, dy) in this plane and in age. Nothing is clipped, so the caller must keep it
// inside all three, and the input must share this plane's pixel size.
void Plane::runningAverage(const Plane& input, Plane& age, int x0, int y0, int x1, int y1, int dx, int dy) {
  if (x1 <= x0 || y1 <= y0) return;
  const uint32_t ps = m_pixelSize;
  if (useSimdKernels) {
    mmxRunningAverage(input.m_rowTable[y0] + ptrdiff_t{x0} * ps, pitchOf(input), m_rowTable[dy] + ptrdiff_t{dx} * ps,
                      pitchOf(*this), age.m_rowTable[dy] + dx, pitchOf(age), uint32_t(x1 - x0), uint32_t(y1 - y0));
    return;
  }
  const int n = (x1 - x0) * static_cast<int>(ps);
  for (int r = 0; r < y1 - y0; ++r) {
    const uint8_t* in = input.m_rowTable[y0 + r] + ptrdiff_t{x0} * ps;
    uint8_t* avg = m_rowTable[dy + r] + ptrdiff_t{dx} * ps;
    uint8_t* ages = age.m_rowTable[dy + r] + dx;
    for (int i = 0; i < n; ++i) {
      const int s = in[i], a = avg[i], c = ages[i];
      // The old average weighs c and the new byte weighs 1, with one more added for an odd input.
      // For a = 100, c = 3, s = 121 this gives 421 / 4 = 105, then 106. The clamp below is needed
      // because 255 with age 0 gives 256.
      const int next = (a * c + s) / (c + 1) + (s & 1);
      avg[i] = static_cast<uint8_t>(next > 255 ? 255 : next);
      // An age starting at 0 stops at 32 after sixteen updates. The cap keeps the average
      // responsive, as a new byte still weighs 1/33.
      if (c < 32) ages[i] = static_cast<uint8_t>(c + 2);
    }
  }
}

// p + q must not be zero, since both paths divide by it.
void Plane::blend(const Plane& other, int32_t p, int32_t q) {
  if (empty(m_width, m_height)) return;
  if (useSimdKernels) {
    // The kernel takes weights with 14 fraction bits: p = 1 and q = 3 become 4096 and 12288. Each
    // is truncated on its own, so they may add up to slightly less than 16384, as 1 and 2 do with
    // 5461 and 10922.
    const auto wa = static_cast<int32_t>(int64_t{p} * 16384 / (int64_t{p} + q));
    const auto wb = static_cast<int32_t>(int64_t{q} * 16384 / (int64_t{p} + q));
    mmxWeightedBlend8(m_rowTable[0], pitchOf(*this), wa, other.m_rowTable[0], pitchOf(other), wb, m_width, m_height);
    return;
  }
  const uint32_t n = m_width * m_pixelSize;
  for (uint32_t y = 0; y < m_height; ++y) {
    uint8_t* row = m_rowTable[y];
    const uint8_t* in = other.m_rowTable[y];
    // Divides exactly once per byte and truncates: 10 and 20 weighted 1 and 3 give 70 / 4 = 17.
    for (uint32_t i = 0; i < n; ++i)
      row[i] = static_cast<uint8_t>((int64_t{row[i]} * p + int64_t{in[i]} * q) / (int64_t{p} + q));
  }
}

// Works only on its two arguments. The destination sets the size, so the source must cover it. The
// kernel runs whatever useSimdKernels says, as there is no scalar path.
void Plane::extractLowBytes(const Plane& source, Plane& destination) {
  if (empty(destination.m_width, destination.m_height)) return;
  mmxLowBytesOf16(reinterpret_cast<const uint16_t*>(source.m_rowTable[0]), pitchOf(source), destination.m_rowTable[0],
                  pitchOf(destination), destination.m_width, destination.m_height);
}

// Here the source sets the size, and the destination must have room for it.
void Plane::insertLowBytes(const Plane& source, Plane& destination) {
  if (empty(source.m_width, source.m_height)) return;
  mmxInsertLowBytes16(source.m_rowTable[0], pitchOf(source), reinterpret_cast<uint16_t*>(destination.m_rowTable[0]),
                      pitchOf(destination), source.m_width, source.m_height);
}

// Stores the difference with four fraction bits: 130 - 127 becomes 48. Results lie within -4080 to
// 4080 and fit 16 bits. The size comes from a, so b and this plane must be at least as large.
void Plane::setDifference16(const Plane& a, const Plane& b) {
  if (empty(a.m_width, a.m_height)) return;
  if (useSimdKernels)
    return mmxDiffBytesToFixed16(a.m_rowTable[0], pitchOf(a), b.m_rowTable[0], pitchOf(b), samples(*this),
                                 pitchOf(*this), a.m_width, a.m_height);
  for (uint32_t y = 0; y < a.m_height; ++y)
    for (uint32_t x = 0; x < a.m_width; ++x)
      writeSample16(m_rowTable[y], x, (a.m_rowTable[y][x] - b.m_rowTable[y][x]) * 16);
}

// Bytes are centred on 128 before scaling: 0 becomes -2048, 128 becomes 0 and 255 becomes 2032.
void Plane::setFixed16(const Plane& s) {
  if (empty(s.m_width, s.m_height)) return;
  if (useSimdKernels)
    return mmxBytesToFixed16(s.m_rowTable[0], pitchOf(s), samples(*this), pitchOf(*this), s.m_width, s.m_height);
  for (uint32_t y = 0; y < s.m_height; ++y)
    for (uint32_t x = 0; x < s.m_width; ++x) writeSample16(m_rowTable[y], x, (s.m_rowTable[y][x] - 128) * 16);
}

void Plane::setSumFixed16(const Plane& a, const Plane& d) {
  if (empty(a.m_width, a.m_height)) return;
  if (useSimdKernels)
    return mmxAddFixed16ToBytes(a.m_rowTable[0], pitchOf(a), samples(d), pitchOf(d), m_rowTable[0], pitchOf(*this),
                                a.m_width, a.m_height);
  // Adds in sixteenths, and the 8 rounds to the nearest byte: 100 plus 24 sixteenths is 1632 >> 4
  // = 102. The sum can leave the byte range, hence the clamp.
  for (uint32_t y = 0; y < a.m_height; ++y)
    for (uint32_t x = 0; x < a.m_width; ++x)
      m_rowTable[y][x] = clampToByte((16 * a.m_rowTable[y][x] + readSample16(d.m_rowTable[y], x) + 8) >> 4);
}

void Plane::setFromFixed16(const Plane& d) {
  if (empty(d.m_width, d.m_height)) return;
  if (useSimdKernels)
    return mmxFixed16ToBytes(samples(d), pitchOf(d), m_rowTable[0], pitchOf(*this), d.m_width, d.m_height);
  // 2056 is 128 * 16 + 8, which removes the bias of setFixed16 and rounds. Its values come back
  // exactly: -2048 gives 0 and 2032 gives 255.
  for (uint32_t y = 0; y < d.m_height; ++y)
    for (uint32_t x = 0; x < d.m_width; ++x)
      m_rowTable[y][x] = clampToByte((readSample16(d.m_rowTable[y], x) + 2056) >> 4);
}
