// PlaneMseDistribution.cpp - squared errors per 4 x 4 block, drawn as a picture of log ratios.
#include <cmath>
#include <cstring>
#include <memory>

#include "kvapi/KVKBase/Plane.h"
#include "kvapi/kvutils/base/JLog.h"

namespace {

// Compares two planes by summing squared sample differences per 4 x 4 block, then paints each
// block's sum, relative to the mean block sum, as a grey level. The sums go to the caller's plane
// or to a temporary one that is cleared first and read again for the picture. The result is the
// mean squared error per sample, or -1 for unsupported formats.
uint32_t& blockAt(Plane& sums, uint32_t column, uint32_t row) {
  return reinterpret_cast<uint32_t*>(sums.m_rowTable[row])[column];
}

uint8_t ratioLevel(uint32_t blockSum, uint32_t mean) {
  // The small constants keep the division and the logarithm defined for zero sums; two zeros give
  // a ratio of 1.
  const double r = (blockSum + 0.0001) / (mean + 0.0001);
  // The cast drops the fraction before the multiplication, so levels move in steps of 20: a ratio
  // of 150 gives 20 * 2 + 128 = 168.
  const int v = 20 * static_cast<int>(std::log10(r)) + 128;
  return static_cast<uint8_t>(v <= 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

double Plane::mseDistribution(const Plane& other, Plane& picture, Plane* blockSums) const {
  const uint32_t w8 = m_width & ~7u;
  std::unique_ptr<Plane> temporary;
  if (blockSums == nullptr) {
    temporary.reset(allocConstruct(18, w8 / 4, m_height / 4, 4 * (w8 / 4)));
    blockSums = temporary.get();
  }
  std::memset(blockSums->m_rowTable[0], 0, size_t{blockSums->m_pitch} * blockSums->m_height);
  const uint32_t h = m_height < other.m_height ? m_height : other.m_height;
  const uint32_t w = w8 < other.m_width ? w8 : other.m_width;
  uint32_t step;
  if (m_pixelSize == 1 && other.m_pixelSize == 1) {
    step = 1;
  } else if (m_format == 5 && other.m_format == 5) {
    // Format 5 is compared on the first byte of each 2-byte pixel only.
    step = 2;
  } else {
    log(9, "Unable to compute MSE distribution planes with pixel size > 1 and non YCbCr Planes\n", __FILE__, __LINE__,
        nullptr, nullptr);
    return -1.0;
  }
  uint32_t total = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const int d = m_rowTable[y][step * x] - other.m_rowTable[y][step * x];
      const auto e = static_cast<uint32_t>(d * d);
      blockAt(*blockSums, x / 4, y / 4) += e;
      total += e;
    }
  if (w / 4 == 0 || h / 4 == 0) return 0.0;
  const uint32_t mean = total / (w / 4) / (h / 4);
  // Each block row fills two picture rows: with h = 16, block rows 0 to 3 fill rows 0 to 7.
  for (uint32_t k = 0; 2 * k < h / 2; ++k)
    for (uint32_t j = 0; j < w / 4; ++j) {
      const uint8_t v = ratioLevel(blockAt(*blockSums, j, k), mean);
      picture.m_rowTable[2 * k][j] = v;
      picture.m_rowTable[2 * k + 1][j] = v;
    }
  return total / (double(w) * h);
}
