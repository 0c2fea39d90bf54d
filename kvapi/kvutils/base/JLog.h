// JLog.h - the one log of the process and the log call every library writes through.
//
// The log call carries a level, the message, the source file and line, a context (normally the
// logging class's type name, TypeName.h) and optionally the traceable object on whose behalf the
// line is written. The process-wide JLog is created on the first call (or JLog::create) and holds
// the outputs, each deciding by its own masks whether it writes a record. Without a JLog, lines
// above level 3 reach the debugger as the bare message and the others are dropped.
//
// Thread safety: every log call and every JLog operation is serialised by the log mutex, which is
// held while the outputs write and may be re-entered by the same thread (an output that logs from
// its write). Calls made while the JLog is being deleted return at once.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "kvapi/kvutils/base/JDebugOutput.h"
#include "kvapi/kvutils/base/JGenericLog.h"
#include "kvapi/kvutils/core/LevelNames.h"

class JError;
class JTraceableObject;

class JLog {
 public:
  // Creation flags.
  static constexpr uint32_t kDefaultDebugOutput = 0x1;  // a debugger output unless "Console" is configured
  static constexpr uint32_t kSkipRegistry = 0x2;

  // Creates the JLog with `flags` unless a creation was attempted already.
  static void create(uint32_t flags);
  // Deletes the JLog and its outputs; the next log call creates it again.
  static void destroy();
  // Deletes the JLog and at once creates a new one with `flags`.
  static void reload(uint32_t flags);
  // The JLog, or null before creation and when creation failed.
  static JLog* get();

  ~JLog();
  JLog(const JLog&) = delete;
  JLog& operator=(const JLog&) = delete;

  // Prepares `output` (JGenericLog::prepare) and appends it; the JLog owns it.
  void addOutput(JGenericLog* output);

  // Hands one record to every output in order.
  void dispatch(int level, const char* message, const char* file, int line, const char* context,
                const JTraceableObject* traceable);

 private:
  explicit JLog(uint32_t flags);
  static void createLocked(uint32_t flags);
  static void deleteLocked();

  std::vector<JGenericLog*> outputs;
  uint32_t flags;
};

// The log call. `file` and `context` may be null ("???" and "_undef_"); `traceable` may be null.
void log(int level, const char* message, const char* file, int line, const char* context,
         const JTraceableObject* traceable);
// Formats into 2048 characters (longer results are cut) and logs with no file, line 0, no context.
void logf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// logf at level 3.
void logDebugf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats as logf and logs with no file, line 0, an empty context and `traceable`.
void logObject(int level, const JTraceableObject* traceable, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// The CATCH convention: describes `error` into 1024 characters, logs it at level 10 with the
// catch site and the context "Exception CATCH", and deletes it.
void logCatch(JError* error, const char* file, int line);
