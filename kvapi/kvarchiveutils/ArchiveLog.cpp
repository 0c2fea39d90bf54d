// ArchiveLog.cpp - formatted log lines and caught-error texts of the archive model.
#include "kvapi/kvarchiveutils/ArchiveLog.h"

#include <cstdarg>
#include <cstdio>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

void logArchive(int level, const char* file, int line, const char* context, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // The size passed includes the terminating null, so at most 2047 characters of text remain.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log(level, text, file, line, context, nullptr);
}

std::string catchErrorText(JError* error, const char* file, int line) {
  char text[1024];
  // The text must be copied out first, because logCatch deletes the error.
  error->describe(text, sizeof text);
  logCatch(error, file, line);
  return text;
}
