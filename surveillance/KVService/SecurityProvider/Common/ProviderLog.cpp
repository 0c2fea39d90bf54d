// ProviderLog.cpp - formatted log lines on behalf of a provider object.
#include "surveillance/KVService/SecurityProvider/Common/ProviderLog.h"

#include <cstdarg>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"

namespace kvsec_provider {

void providerLog(const JTraceableObject& who, int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logObject(level, &who, format, args);
  va_end(args);
}

void describeInto(const JError& error, char (&text)[1024]) {
  text[0] = '\0';
  error.describe(text, sizeof text);
}

}  // namespace kvsec_provider
