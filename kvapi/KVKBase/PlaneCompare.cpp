// PlaneCompare.cpp - differences between planes, their mean and the mean of one plane.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/KVKBase/PlaneSampleAccess.h"
#include "kvapi/KVKBase/kernels/SadBlock.h"
#include "kvapi/KVKBase/useSimdKernels.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

struct Area {
  int x0, y0;
  uint32_t w, h;
};

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The compared area. It never reaches past what either plane holds from (x0, y0), so that no
// read leaves the planes' rows.
Area areaOf(const Plane& self, const Plane& other, int x0, int y0, int x1, int y1, bool cutToOther, bool toEight) {
  // The sign is tested before the casts, as a negative origin would turn into a huge unsigned
  // number. An origin outside this plane gives an empty area.
  if (x0 < 0 || y0 < 0 || uint32_t(x0) >= self.m_width || uint32_t(y0) >= self.m_height) return {0, 0, 0, 0};
  uint32_t w = self.m_width, h = self.m_height;
  // An x1 of 0, or one left of x0, sets no limit. With width 64 and x0 = 8, x1 = 24 gives 16
  // columns, while x1 = 0 leaves 64, cut to 56 further down.
  if (x1 != 0 && x1 - x0 >= 0 && uint32_t(x1 - x0) < w) w = uint32_t(x1 - x0);
  if (y1 != 0 && y1 - y0 >= 0 && uint32_t(y1 - y0) < h) h = uint32_t(y1 - y0);
  if (cutToOther) w = smaller(w, other.m_width), h = smaller(h, other.m_height);
  w = smaller(w, self.m_width - uint32_t(x0));
  h = smaller(h, self.m_height - uint32_t(y0));
  // The comparison guards the unsigned subtraction, which would wrap if the origin lay beyond the
  // other plane.
  w = other.m_width > uint32_t(x0) ? smaller(w, other.m_width - uint32_t(x0)) : 0;
  h = other.m_height > uint32_t(y0) ? smaller(h, other.m_height - uint32_t(y0)) : 0;
  // Rounds down to a multiple of eight: 23 becomes 16, and anything under 8 becomes an empty area.
  if (toEight) w &= ~7u;
  return {x0, y0, w, h};
}

// Sum of f(this row, other row, column) over the area.
template <typename Sum, typename Fn>
Sum sumOver(const Plane& a, const Plane& b, const Area& area, Fn f) {
  // The caller chooses the type of the sum, and with it the range and precision.
  Sum sum = 0;
  for (uint32_t y = 0; y < area.h; ++y) {
    // Each row pointer is advanced by its own plane's pixel size, so f counts x from the left edge
    // of the area even when the planes differ in format.
    const uint8_t* ra = a.m_rowTable[area.y0 + int(y)] + ptrdiff_t{area.x0} * a.m_pixelSize;
    const uint8_t* rb = b.m_rowTable[area.y0 + int(y)] + ptrdiff_t{area.x0} * b.m_pixelSize;
    for (uint32_t x = 0; x < area.w; ++x) sum += f(ra, rb, x);
  }
  return sum;
}

double square(double v) { return v * v; }

float readFloat(const uint8_t* row, uint32_t x) {
  float v;
  // Copying the bytes avoids any demand on the alignment of the row.
  std::memcpy(&v, row + 4 * size_t{x}, 4);
  return v;
}

}  // namespace

double Plane::meanAbsoluteDifference(const Plane& other, int x0, int y0, int x1, int y1) const {
  const Area area = areaOf(*this, other, x0, y0, x1, y1, true, true);
  // Also keeps the division at the end away from zero. Planes of unequal or unsupported pixel size
  // return 0.0 as well, so a zero does not prove that the planes are equal.
  if (area.w == 0 || area.h == 0) return 0.0;
  int32_t sum;
  if (m_pixelSize == 1 && other.m_pixelSize == 1 && useSimdKernels)
    sum =
        static_cast<int32_t>(sadRectangle(m_rowTable[area.y0] + area.x0, other.m_rowTable[area.y0] + area.x0, area.w,
                                          area.h, static_cast<int32_t>(m_pitch), static_cast<int32_t>(other.m_pitch)));
  else if (m_pixelSize == 1 && other.m_pixelSize == 1)
    sum = sumOver<int32_t>(*this, other, area,
                           [](const uint8_t* a, const uint8_t* b, uint32_t x) { return std::abs(a[x] - b[x]); });
  else if (m_pixelSize == 2 && other.m_pixelSize == 2)
    sum = sumOver<int32_t>(*this, other, area, [](const uint8_t* a, const uint8_t* b, uint32_t x) {
      return std::abs(int{static_cast<int16_t>(readSample16(a, x) - readSample16(b, x))});
    });
  else
    return 0.0;
  return sum / double(area.w * area.h);
}

double Plane::mse(const Plane& other, int x0, int y0, int x1, int y1) const {
  // Up to seven columns at the right are left out, because the width is cut to a multiple of
  // eight.
  const Area area = areaOf(*this, other, x0, y0, x1, y1, true, true);
  double sum;
  if (m_pixelSize == 1 && other.m_pixelSize == 1) {
    sum = sumOver<double>(*this, other, area,
                          [](const uint8_t* a, const uint8_t* b, uint32_t x) { return square(a[x] - b[x]); });
  } else if (m_format == 5 && other.m_format == 5) {
    // Each pixel is a pair of bytes, the first weighing twice as much as the second: differences
    // of 3 and 0 give 18 / 3 = 6. This case must come before the 16-bit one, which would read the
    // pair as a single number.
    sum = sumOver<double>(*this, other, area,
                          [](const uint8_t* a, const uint8_t* b, uint32_t x) {
                            return 2 * square(a[2 * x] - b[2 * x]) + square(a[2 * x + 1] - b[2 * x + 1]);
                          }) *
          (1.0 / 3);
  } else if (m_pixelSize == 1 && other.m_pixelSize == 2) {
    // The byte is compared with the 16-bit sample as it stands, without scaling.
    sum = sumOver<double>(*this, other, area, [](const uint8_t* a, const uint8_t* b, uint32_t x) {
      return square(a[x] - readSample16(b, x));
    });
  } else if (m_pixelSize == 2 && other.m_pixelSize == 2) {
    sum = sumOver<double>(*this, other, area, [](const uint8_t* a, const uint8_t* b, uint32_t x) {
      return square(readSample16(a, x) - readSample16(b, x));
    });
  } else if (m_format == 41 && other.m_pixelSize == 2) {
    // The total is cut to a whole number before the mean is taken, so 7.9 counts as 7.
    sum = static_cast<int32_t>(sumOver<double>(*this, other, area, [](const uint8_t* a, const uint8_t* b, uint32_t x) {
      return square(double{readFloat(a, x)} - readSample16(b, x));
    }));
  } else {
    log(9, "Uncompatible Planes for MSE computation", __FILE__, __LINE__, nullptr, nullptr);
    // A real error cannot be negative, so callers can recognise this value. It is returned even
    // for an empty area, because the formats are examined first.
    return -1.0;
  }
  return area.w == 0 || area.h == 0 ? 0.0 : sum / (double(area.w) * area.h);
}

double Plane::psnr(const Plane& other, int x0, int y0, int x1, int y1) const {
  const double m = mse(other, x0, y0, x1, y1);
  // 65025 is 255 squared, the peak used for every format. An error of 65.025 gives 30 dB. The
  // value 1e10 stands for identical planes, but also for an empty area and for the -1 of mse, so
  // call mse to tell them apart.
  return m > 0 ? 10 * std::log10(65025 / m) : 1e10;
}

int32_t Plane::maxDifference(const Plane& other, int x0, int y0, int x1, int y1) const {
  if (m_pixelSize != 1 || other.m_pixelSize != 1) return 0;
  // The width is not cut to eight here, so the last columns count too.
  const Area area = areaOf(*this, other, x0, y0, x1, y1, false, false);
  int32_t kept = 0;
  for (uint32_t y = 0; y < area.h; ++y) {
    const uint8_t* a = m_rowTable[area.y0 + int(y)] + area.x0;
    const uint8_t* b = other.m_rowTable[area.y0 + int(y)] + area.x0;
    for (uint32_t x = 0; x < area.w; ++x) {
      const int32_t d = a[x] - b[x];
      // Keeps the sign of the largest difference, and the first one wins a tie: 3, -7, 7 returns
      // -7.
      if (std::abs(d) > std::abs(kept)) kept = d;
    }
  }
  return kept;
}

uint32_t Plane::countDifferences(const Plane& other, uint32_t width, uint32_t height) const {
  if (m_pixelSize != 1 && m_pixelSize != 2) return 0;
  // The other plane's size is not consulted. It must hold this many rows and columns, with the
  // same pixel size.
  const uint32_t h = smaller(m_height, height), w = smaller(m_width, width);
  const size_t bytes = size_t{m_pixelSize};
  uint32_t count = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (std::memcmp(m_rowTable[y] + x * bytes, other.m_rowTable[y] + x * bytes, bytes) != 0) ++count;
  return count;
}

double Plane::mean() const {
  if (m_width == 0 || m_height == 0) return 0.0;
  // 64 bits are needed because a 32-bit sum could overflow beyond 16843009 pixels of 255.
  uint64_t sum = 0;
  for (uint32_t y = 0; y < m_height; ++y)
    for (uint32_t x = 0; x < m_width; ++x) sum += m_rowTable[y][x];
  // Multiplying as double keeps the pixel count from wrapping at 32 bits.
  return double(sum) / (double(m_width) * m_height);
}
