// TextFormat.cpp - the string formatters over safeVsnprintf.
#include "kvapi/kvutils/core/TextFormat.h"

#include <cstdarg>

#include "kvapi/kvutils/core/JUTF8Codec.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"

namespace {

constexpr int kBufferSize = 2048;
// Room for the UTF-8 form of kBufferSize - 1 units: no unit takes more than 3 bytes, so the whole
// characters before a cut always give at least that many units.
constexpr int kWideBytes = 3 * kBufferSize;

void formatInto(std::string& out, const char* format, va_list args) {
  char buffer[kBufferSize];
  safeVsnprintf(buffer, sizeof buffer, format, args);
  out.assign(buffer);
}

}  // namespace

std::string& formatString(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatInto(out, format, args);
  va_end(args);
  return out;
}

void formatToString(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatInto(out, format, args);
  va_end(args);
}

void formatToWString(std::u16string& out, const char* format, ...) {
  char bytes[kWideBytes];
  va_list args;
  va_start(args, format);
  safeVsnprintf(bytes, sizeof bytes, format, args);
  va_end(args);
  WCHAR units[kBufferSize];
  out.assign(JUTF8Codec::decode(bytes, units, kBufferSize));
}
