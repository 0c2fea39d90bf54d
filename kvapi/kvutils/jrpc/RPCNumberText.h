// RPCNumberText.h - the two number forms of the RPC text: "%I64d" integers and "%g" doubles.
//
// Both the parameter writer and the text conversions of JVariant print numbers this way. The
// output does not depend on the process's locale: the decimal point is always ".".
//
// Thread safety: reentrant.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for one printed number with a terminator: "%I64d" needs at most 21 bytes, "%g" at most 33.
inline constexpr size_t kInt64TextSize = 21;
inline constexpr size_t kDoubleTextSize = 33;

// Writes `value` in decimal ("-" for negatives) at `out`, without a terminator, and returns the
// number of characters written (at most kInt64TextSize - 1).
size_t printInt64(int64_t value, char* out);

// Writes `value` as printf "%g" does: at most six significant digits, the exponent form
// ("1e+06") when the exponent is below -4 or at least 6, "inf", "-inf" or "nan" for those values.
// No terminator; returns the number of characters written (at most kDoubleTextSize - 1).
size_t printDouble(double value, char* out);
