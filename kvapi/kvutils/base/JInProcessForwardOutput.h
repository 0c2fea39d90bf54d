// JInProcessForwardOutput.h - the log output that hands each line to a receiver in the process.
//
// Built from a configured sub-key: the common values (JLogConfiguration.h), then ReceiverID, the
// id under which the receiver is registered (LogReceiver.h). Without ReceiverID, or with an id
// that names no receiver when the output is built, it writes nothing. Lines are single-line.
//
// Thread safety: write runs under the log mutex (JLog.h).
#pragma once

#include "kvapi/kvutils/base/JGenericLog.h"

class JSystemRegistryKey;
class LogReceiver;

class JInProcessForwardOutput : public JGenericLog {
 public:
  // A missing ReceiverID is reported at level 11; an unreadable value raises (JSystemRegistryKey).
  explicit JInProcessForwardOutput(const JSystemRegistryKey& key);

  void write(int level, const char* line, const char* file, int sourceLine) override;

 private:
  LogReceiver* receiver = nullptr;  // not owned
};
