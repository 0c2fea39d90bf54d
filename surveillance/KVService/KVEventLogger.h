// KVEventLogger.h - the event-log writer of the surveillance services: one record per call, by
// severity, under the service's own event source.
//
// Severities: 0 success, 1 information, 2 warning, 3 error; any other is written as an error.
// Each call registers the source, writes one record (category 0) and deregisters it again, so
// no handle is held between calls. Errors are logged ("Exception CATCH") and never thrown.
//
// Thread safety: log and logStrings may be called from any thread; the logger's mutex
// serialises them.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/sysinfo/JEventLogger.h"

class KVEventLogger : public JEventLogger {
 public:
  // Keeps the first 255 characters of `sourceName`.
  explicit KVEventLogger(const char* sourceName);

  // Without a format no insertion strings; else the formatted text (at most 2047 characters) as
  // the single insertion string.
  void log(int severity, DWORD eventId, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void logStrings(int severity, DWORD eventId, const char* const* strings, WORD count);

 private:
  // Registers, runs `write` with the event type of `severity`, deregisters; under the mutex.
  template <class Write>
  void writeRecord(int severity, Write write);

  char eventSourceName[256];
  JMutex mutex;
};
