// atlextent.h - sizes in pixels and in HIMETRIC (hundredths of a millimetre), converted through
// the screen's 96 pixels per inch (2540 HIMETRIC): each result is rounded to the nearest unit,
// halves away from zero.
#pragma once

#include "platform/com/oleidl.h"

inline constexpr LONG kHiMetricPerInch = 2540;
inline constexpr LONG kScreenPixelsPerInch = 96;

namespace kvcom {

constexpr LONG scaleRounded(LONG value, LONG numerator, LONG denominator) {
  const LONGLONG product = static_cast<LONGLONG>(value) * numerator;
  const LONGLONG half = denominator / 2;
  return static_cast<LONG>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace kvcom

constexpr void AtlPixelToHiMetric(const SIZEL* pixels, SIZEL* himetric) {
  himetric->cx = kvcom::scaleRounded(pixels->cx, kHiMetricPerInch, kScreenPixelsPerInch);
  himetric->cy = kvcom::scaleRounded(pixels->cy, kHiMetricPerInch, kScreenPixelsPerInch);
}

constexpr void AtlHiMetricToPixel(const SIZEL* himetric, SIZEL* pixels) {
  pixels->cx = kvcom::scaleRounded(himetric->cx, kScreenPixelsPerInch, kHiMetricPerInch);
  pixels->cy = kvcom::scaleRounded(himetric->cy, kScreenPixelsPerInch, kHiMetricPerInch);
}
