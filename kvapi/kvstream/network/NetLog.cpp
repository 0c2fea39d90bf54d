// NetLog.cpp - formatted log lines with the writer's source position.
#include "kvapi/kvstream/network/NetLog.h"

#include <cstdarg>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"

void netLog(int level, const JTraceableObject* who, const char* file, int line, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  safeVsnprintf(text, sizeof text, format, args);
  va_end(args);
  log(level, text, file, line, "", who);
}
