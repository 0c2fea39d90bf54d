// JInProcessForwardOutput.cpp - the in-process log output.
#include "kvapi/kvutils/base/JInProcessForwardOutput.h"

#include <string>

#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JLogConfiguration.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/base/LogReceiver.h"

namespace {

// Looks up the receiver named by ReceiverID once, while the output is built, and hands it each
// line written; without a receiver the lines are dropped.
constexpr int kErrorLevel = 11;

}  // namespace

JInProcessForwardOutput::JInProcessForwardOutput(const JSystemRegistryKey& key) : JGenericLog(true) {
  readCommonOutputValues(*this, key);
  std::string id;
  if (key.getString("ReceiverID", id))
    receiver = findLogReceiver(id);
  else
    logf(kErrorLevel, "In process output logging not starting: missing \"ReceiverID\" entry in registry.");
}

void JInProcessForwardOutput::write(int level, const char* line, const char* file, int sourceLine) {
  if (receiver) receiver->receive(level, line, file, sourceLine);
}
