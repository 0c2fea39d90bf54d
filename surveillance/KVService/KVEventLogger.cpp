// KVEventLogger.cpp - one registration per record, under the logger's mutex.
#include "surveillance/KVService/KVEventLogger.h"

#include <cstdarg>
#include <cstdio>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/eventlog/eventlog.h"

namespace {

// Writes one event-log record per call by opening the source, reporting and closing again. log and
// logStrings differ only in the lambda they give writeRecord, which holds the mutex throughout.
// Severities 0 to 2 have their own event type; 3, 7 or -1 all become errors.
WORD eventTypeOf(int severity) {
  switch (severity) {
    case 0: return EVENTLOG_SUCCESS;
    case 1: return EVENTLOG_INFORMATION_TYPE;
    case 2: return EVENTLOG_WARNING_TYPE;
    default: return EVENTLOG_ERROR_TYPE;
  }
}

}  // namespace

KVEventLogger::KVEventLogger(const char* sourceName) {
  // A null name becomes an empty one, since printing a null pointer with "%s" is undefined.
  std::snprintf(eventSourceName, sizeof eventSourceName, "%s", sourceName ? sourceName : "");
}

template <class Write>
void KVEventLogger::writeRecord(int severity, Write write) {
  JAutoLock hold(mutex);
  try {
    open(1, eventSourceName, nullptr);
    write(eventTypeOf(severity));
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  // Runs after a caught JError too, even one raised by open itself.
  close();
}

void KVEventLogger::log(int severity, DWORD eventId, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // writeRecord calls the lambda before it returns, so args is still valid there; va_end must stay
  // after it.
  writeRecord(severity, [&](WORD type) { reportFormatted(type, eventId, format, args); });
  va_end(args);
}

void KVEventLogger::logStrings(int severity, DWORD eventId, const char* const* strings, WORD count) {
  writeRecord(severity, [&](WORD type) { report(type, 0, eventId, count, strings, nullptr, 0, nullptr); });
}
