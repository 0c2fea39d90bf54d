// doubleToFraction.cpp - fractions from continued fractions.
#include "kvapi/kvutils/core/doubleToFraction.h"

#include <cmath>

namespace {
constexpr double kNegligible = 0.0001;
}  // namespace

void doubleToFraction(double value, int32_t* numerator, int32_t* denominator) {
  const double magnitude = std::fabs(value);
  const double whole = std::floor(magnitude);
  const double rest = magnitude - whole;
  const auto n = static_cast<int32_t>(whole);
  if (rest < kNegligible) {
    *numerator = n;
    *denominator = 1;
  } else {
    int32_t p, q;
    continuedFraction(rest, &p, &q);
    *numerator = q * n + p;
    *denominator = q;
  }
  if (value < 0) *numerator = -*numerator;
}

void continuedFraction(double x, int32_t* numerator, int32_t* denominator) {
  double r = 1 / x;
  const double a = std::floor(r);
  r -= a;
  const auto whole = static_cast<int32_t>(a);
  if (r >= kNegligible) {
    int32_t p, q;
    continuedFraction(r, &p, &q);
    *numerator = q;
    *denominator = q * whole + p;
  } else {
    *numerator = 1;
    *denominator = whole;
  }
}
