// expCurve.cpp - the exponential curve pair.
#include "kvapi/KVKBase/expCurve.h"

#include <cmath>

double expCurve(double v) { return std::exp(0.065 * v - 4.8); }

double expCurveInverse(double f) { return std::floor(2 * (std::log(f) * 15.38461538 + 73.94615385) + 0.5) / 2; }
