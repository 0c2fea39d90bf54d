// LogReceiver.h - receivers of the in-process log output, registered by id.
//
// A component that wants the log lines of an "InProcess" output implements LogReceiver and
// registers it under the id that the output's ReceiverID names. The output looks the id up once,
// when it is built; a receiver registered later is seen from the next JLog::reload on.
//
// Thread safety: registerLogReceiver and findLogReceiver may be called from any thread. receive
// runs under the log mutex (JLog.h), one line at a time.
#pragma once

#include <string>

class LogReceiver {
 public:
  virtual ~LogReceiver() = default;
  // One expanded line (single-line: no line end) with its level and source file and line.
  virtual void receive(int level, const char* line, const char* file, int sourceLine) = 0;
};

// Enters `receiver` under `id`, replacing the one registered before. The map does not own it.
// REQUIRES: the receiver outlives every log output that found it.
void registerLogReceiver(const std::string& id, LogReceiver* receiver);

// The receiver registered under `id`, or null.
LogReceiver* findLogReceiver(const std::string& id);
