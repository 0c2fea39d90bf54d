// doubleToFraction.cpp - fractions from continued fractions.
#include "kvapi/kvutils/core/doubleToFraction.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kNegligible = 0.0001;
constexpr int64_t kLargest = INT32_MAX;

// The convergent of `x`'s continued fraction where a remainder falls below kNegligible, or the
// last one before a term that does not fit in 32 bits. Each term after the first is at most
// 1 / kNegligible, so the products stay in 64 bits. REQUIRES: 0 <= x <= kLargest.
void convergent(double x, int32_t* numerator, int32_t* denominator) {
  const double whole = std::floor(x);
  int64_t h = static_cast<int64_t>(whole), k = 1, previousH = 1, previousK = 0;
  double rest = x - whole;
  while (rest >= kNegligible) {
    const double inverse = 1 / rest;
    const double term = std::floor(inverse);
    rest = inverse - term;
    const auto a = static_cast<int64_t>(term);
    const int64_t nextH = a * h + previousH, nextK = a * k + previousK;
    if (nextH > kLargest || nextK > kLargest) break;
    previousH = h, previousK = k;
    h = nextH, k = nextK;
  }
  *numerator = static_cast<int32_t>(h);
  *denominator = static_cast<int32_t>(k);
}

}  // namespace

void doubleToFraction(double value, int32_t* numerator, int32_t* denominator) {
  const double magnitude = std::fabs(value);
  if (std::isnan(magnitude)) {
    *numerator = 0;
    *denominator = 1;
    return;
  }
  if (magnitude > kLargest) {
    *numerator = INT32_MAX;
    *denominator = 1;
  } else {
    convergent(magnitude, numerator, denominator);
  }
  if (value < 0) *numerator = -*numerator;
}

void continuedFraction(double x, int32_t* numerator, int32_t* denominator) { convergent(x, numerator, denominator); }
