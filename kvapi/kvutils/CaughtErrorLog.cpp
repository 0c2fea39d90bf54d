// CaughtErrorLog.cpp - the CATCH line without the deletion.
#include "kvapi/kvutils/CaughtErrorLog.h"

#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JLog.h"

void logCaughtError(const JError& error, const char* file, int line) {
  char text[1024] = "";
  error.describe(text, sizeof text);
  log(10, text, file, line, "Exception CATCH", nullptr);
}
