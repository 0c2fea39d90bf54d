// LineAverage.cpp - the line loop of the three kernels and the blend selector.
#include "kvapi/kvcodec/kernels/pixels/LineAverage.h"

#include <cstddef>

#include "kvapi/kvcodec/kernels/pixels/LineAverage_twins.h"

namespace kvkernels {
namespace {

void WeightedLines(uint8_t* buffer, uint32_t width, uint32_t lines, uint32_t pitch, bool nonTemporal) {
  static const WeightedBlendFn blend = pickKernelTwin(kWeightedBlendTwins);
  const size_t line = size_t{pitch} * 4;
  const size_t n = (size_t{width} + 7) / 8 * 8;
  for (uint32_t k = 0; k < lines; ++k) {
    uint8_t* a = buffer + 2 * k * line;
    // The non-temporal form also prefetches the line below the lower source line, where there is one.
    const bool prefetch = nonTemporal && k + 1 < lines;
    blend(a + line, a, a + 2 * line, n, nonTemporal, prefetch ? a + 3 * line : nullptr);
  }
}

}  // namespace

void mmxLineAverage1(uint8_t* buffer, uint32_t width, uint32_t lines, uint32_t pitch) {
  const size_t line = size_t{pitch} * 4;
  for (uint32_t k = 0; k < lines; ++k) {
    const uint8_t* a = buffer + 2 * k * line;
    const uint8_t* b = a + 2 * line;
    uint8_t* out = buffer + (2 * k + 1) * line;
    for (uint32_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
  }
}

void mmxLineAverage2(uint8_t* buffer, uint32_t width, uint32_t lines, uint32_t pitch) {
  WeightedLines(buffer, width, lines, pitch, false);
}

void mmxLineAverage3(uint8_t* buffer, uint32_t width, uint32_t lines, uint32_t pitch) {
  WeightedLines(buffer, width, lines, pitch, true);
}

}  // namespace kvkernels
