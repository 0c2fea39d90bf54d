// JLog.cpp - the process-wide log state, its creation and deletion, and the log call.
#include "kvapi/kvutils/base/JLog.h"

#include <atomic>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLogConfiguration.h"
#include "kvapi/kvutils/base/JLog_test_hooks.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"
#include "platform/win32.h"

namespace {

// Keeps one process-wide log behind a re-entrant mutex and sends each record to its outputs. A
// formatted call renders its text into a stack buffer and joins the plain log call, which creates
// the log on first use and dispatches while holding the mutex. Creation, deletion and replacement
// share the same state, so a record meets either a complete log or none. Deletion raises a flag
// before it takes the mutex, and records arriving meanwhile return at once.
constexpr int kExceptionLevel = 10;
constexpr int kDebugLevel = 3;
constexpr uint32_t kDefaultOutputMask = 0xDF8;  // levels 3 to 8, 10 and 11
constexpr const char* kDefaultOutputPattern = "%d %w %m\n";

struct LogState {
  JMutex mutex;
  // Records that a creation was attempted, not that it worked. After a failure it stays true with
  // `log` null, so later records do not retry until destroy or reload clears it.
  bool created = false;
  std::atomic<bool> deleting{false};  // read without the mutex
  JLog* log = nullptr;
  bool (*configurationReader)(JLog&) = addConfiguredOutputs;
};

// Never destroyed, so that lines logged during static destruction still find it.
LogState& state() {
  static LogState* instance = new LogState;
  return *instance;
}

void logFormatted(int level, const JTraceableObject* traceable, const char* context, const char* format, va_list args) {
  char message[2048];
  safeVsnprintf(message, sizeof message, format, args);
  log(level, message, nullptr, 0, context, traceable);
}

}  // namespace

JLog::JLog(uint32_t flags) : flags(flags) {}

JLog::~JLog() {
  for (JGenericLog* output : outputs) delete output;
}

void JLog::create(uint32_t flags) {
  LogState& s = state();
  JAutoLock lock(s.mutex);
  if (!s.created) createLocked(flags);
}

void JLog::destroy() {
  LogState& s = state();
  // Set before waiting for the mutex. The mutex lets its own thread in again and `log` stays set
  // while the outputs are deleted, so without the flag a record from an output's destructor would
  // be dispatched into the dying log.
  s.deleting = true;
  JAutoLock lock(s.mutex);
  deleteLocked();
  s.deleting = false;
}

void JLog::reload(uint32_t flags) {
  LogState& s = state();
  s.deleting = true;
  JAutoLock lock(s.mutex);
  deleteLocked();
  // Cleared before the new log is built; otherwise records written during creation would be
  // dropped instead of reaching the debugger.
  s.deleting = false;
  createLocked(flags);
}

JLog* JLog::get() {
  LogState& s = state();
  JAutoLock lock(s.mutex);
  return s.log;
}

void JLog::addOutput(JGenericLog* output) {
  JAutoLock lock(state().mutex);
  output->prepare();
  outputs.push_back(output);
}

void JLog::dispatch(int level, const char* message, const char* file, int line, const char* context,
                    const JTraceableObject* traceable) {
  for (JGenericLog* output : outputs) output->dispatch(level, message, file, line, context, traceable);
}

// Lines logged while the outputs are built take the no-log path: `created` is set and the
// pointer is published only once the JLog is complete.
void JLog::createLocked(uint32_t flags) {
  LogState& s = state();
  s.created = true;
  JLog* log = new JLog(flags);
  try {
    const bool consoleConfigured = (flags & kSkipRegistry) == 0 && s.configurationReader(*log);
    if ((flags & kDefaultDebugOutput) != 0 && !consoleConfigured)
      log->addOutput(new JDebugOutput(kDefaultOutputMask, kDefaultOutputPattern));
    s.log = log;
  } catch (JError* error) {
    // `log` in the state is still null and `created` already true, so the record from logCatch
    // does not start another creation: at level 10 it goes to the debugger.
    delete log;
    logCatch(error, __FILE__, __LINE__);
  }
}

void JLog::deleteLocked() {
  LogState& s = state();
  delete s.log;
  s.log = nullptr;
  s.created = false;
}

void log(int level, const char* message, const char* file, int line, const char* context,
         const JTraceableObject* traceable) {
  LogState& s = state();
  if (s.deleting) return;
  JAutoLock lock(s.mutex);
  // create takes the mutex a second time on this thread. Flags 0 mean that the configuration is
  // read and no default debugger output is added.
  if (!s.created) JLog::create(0);
  if (s.log)
    s.log->dispatch(level, message, file, line, context, traceable);
  else if (level > kDebugLevel)
    OutputDebugStringA(message);
}

void logf(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logFormatted(level, nullptr, nullptr, format, args);
  va_end(args);
}

void logDebugf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logFormatted(kDebugLevel, nullptr, nullptr, format, args);
  va_end(args);
}

void logObject(int level, const JTraceableObject* traceable, const char* format, va_list args) {
  logFormatted(level, traceable, "", format, args);
}

void logCatch(JError* error, const char* file, int line) {
  char text[1024] = "";
  describeError(error, text, sizeof text);
  log(kExceptionLevel, text, file, line, "Exception CATCH", nullptr);
  delete error;
}

// Takes effect at the next creation; a log that exists keeps its outputs.
void kvtest::setLogConfigurationReader(bool (*reader)(JLog& log)) {
  LogState& s = state();
  JAutoLock lock(s.mutex);
  s.configurationReader = reader ? reader : addConfiguredOutputs;
}
