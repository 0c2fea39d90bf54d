// RPCNumberText.cpp - "%I64d" and "%g" through std::to_chars, which follows printf in the C locale.
#include "kvapi/kvutils/jrpc/RPCNumberText.h"

#include <charconv>

size_t printInt64(int64_t value, char* out) {
  return static_cast<size_t>(std::to_chars(out, out + kInt64TextSize - 1, value).ptr - out);
}

size_t printDouble(double value, char* out) {
  const auto result = std::to_chars(out, out + kDoubleTextSize - 1, value, std::chars_format::general, 6);
  return static_cast<size_t>(result.ptr - out);
}
