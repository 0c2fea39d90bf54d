// doubleToFraction.h - a rate such as 29.97 as the fraction 2997 / 100.
//
// Thread safety: pure functions; any thread.
#pragma once

#include <cstdint>

// The integer part n of |value| over 1 when the rest is below 0.0001, else (q x n + p) / q with
// p / q = continuedFraction (rest); a negative value negates the numerator. A fraction that would
// not fit in 32 bits stops at the last one that does; beyond 2^31 - 1 the value is 2^31 - 1 over 1,
// and NaN is 0 / 1.
void doubleToFraction(double value, int32_t* numerator, int32_t* denominator);
// The continued fraction of `x`, cut where a remainder falls below 0.0001 or before its terms
// leave 32 bits. REQUIRES: 0.0001 <= x < 1.
void continuedFraction(double x, int32_t* numerator, int32_t* denominator);
