// CaughtErrorLog.cpp - the CATCH line without the deletion.
#include "kvapi/kvutils/base/CaughtErrorLog.h"

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

void logCaughtError(const JError& error, const char* file, int line) {
  char text[1024] = "";
  error.describe(text, sizeof text);
  log(10, text, file, line, "Exception CATCH", nullptr);
}
