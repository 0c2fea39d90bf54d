// safeVsnprintf.cpp - bounded formatting through the platform's printf.
#include "kvapi/kvutils/core/safeVsnprintf.h"

#include "platform/kernel/text/crtformat.h"

// kvVsnprintf already terminates the last byte and reports a cut text as -1.
int safeVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  return kvVsnprintf(buffer, size, format, args);
}
