// JLogConfiguration.cpp - reading the configured log outputs.
#include "kvapi/kvutils/base/JLogConfiguration.h"

#include <string>

#include "kvapi/kvutils/base/JDebugOutput.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInProcessForwardOutput.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JRotatingLogFile.h"
#include "kvapi/kvutils/base/JSysLog.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/core/LevelNames.h"

namespace {

// Turns registry sub-keys into log outputs. For each sub-key the type text is looked up in a table
// of kinds, the kind's factory builds the output from the open key, and the log takes it over. An
// output's constructor can call back into readCommonOutputValues to fill the settings that kinds
// share. Errors are caught per sub-key, so one bad entry leaves the others working.
constexpr const char* kLogKey = "SOFTWARE\\Korvane\\Log";

struct LevelSwitch {
  const char* name;
  int level;
};

// In the order they apply, after WarnLevel.
constexpr LevelSwitch kLevelSwitches[] = {
    {"EnableLevelFullDebug", 1},       {"EnableLevelActiveXCalls", 2}, {"EnableLevelDebug", 3},
    {"EnableLevelTrace", 4},           {"EnableLevelTraceAction", 5},  {"EnableLevelTraceRunning", 6},
    {"EnableLevelTraceStepByStep", 7}, {"EnableLevelInfo", 8},         {"EnableLevelWarning", 9},
    {"EnableLevelException", 10},      {"EnableLevelError", 11},       {"EnableLevelCritical", 12},
};

// Gives each output constructor the same plain function signature, since a constructor's address
// cannot be stored in the table.
template <class Output>
JGenericLog* makeOutput(const JSystemRegistryKey& key) {
  return new Output(key);
}

struct OutputKind {
  const char* names[2];
  JGenericLog* (*make)(const JSystemRegistryKey& key);  // null: the kind creates nothing
  bool needsAllowMultiple;
  bool console;
};

constexpr OutputKind kOutputKinds[] = {
    {{"SysLog", "SYSLOG"}, makeOutput<JSysLog>, false, false},
    {{"File", "FILE"}, makeOutput<JRotatingLogFile>, true, false},
    {{"Console", "CONSOLE"}, makeOutput<JDebugOutput>, false, true},
    {{"Telnet", "TELNET"}, nullptr, false, false},  // there is no telnet output
    {{"InProcess", "INPROCESS"}, makeOutput<JInProcessForwardOutput>, false, false},
};

// The comparison is case-sensitive, so "Syslog" matches neither spelling and yields null, which
// the caller treats as no output.
const OutputKind* kindNamed(const std::string& type) {
  for (const OutputKind& kind : kOutputKinds)
    if (type == kind.names[0] || type == kind.names[1]) return &kind;
  return nullptr;
}

// Appends the output of one sub-key, if it configures one; returns whether it was a console.
bool addOutput(JLog& log, const JSystemRegistryKey& logKey, const char* name) {
  JSystemRegistryKey key;
  key.open(logKey, name, KEY_ALL_ACCESS, false);
  std::string type;
  if (!key.getString("Type", type)) key.getString("LogType", type);
  const OutputKind* kind = kindNamed(type);
  if (!kind) return false;
  if (kind->needsAllowMultiple) {
    // Stays false when the value is absent, so such a kind has to be enabled explicitly.
    bool allowMultiple = false;
    key.getBool("AllowMultiple", &allowMultiple);
    if (!allowMultiple) return false;
  }
  if (!kind->make) return false;
  // The log owns the new output from here on. If the constructor raises, nothing has been
  // appended.
  log.addOutput(kind->make(key));
  return kind->console;
}

}  // namespace

bool addConfiguredOutputs(JLog& log) {
  bool console = false;
  try {
    JSystemRegistryKey logKey;
    if (!logKey.open(HKEY_LOCAL_MACHINE, kLogKey, KEY_ALL_ACCESS, true)) return false;
    for (const JRegistryKeyInfo& entry : logKey.enumSubKeys()) {
      try {
        // addOutput stands on the left of the || on purpose: with `console` first, the evaluation
        // would stop after the first console and the remaining sub-keys would create nothing.
        console = addOutput(log, logKey, entry.name) || console;
      } catch (JError* error) {
        // During creation the log is not yet published, so this record goes to the debugger and
        // not to the outputs added so far.
        logCatch(error, __FILE__, __LINE__);
      }
    }
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  return console;
}

void readCommonOutputValues(JGenericLog& output, const JSystemRegistryKey& key) {
  key.getDWORD("WarnLevel", &output.levelMask);
  for (const LevelSwitch& levelSwitch : kLevelSwitches) {
    bool enabled = false;
    // An absent switch differs from a false one: absent keeps the level's bit, false clears it.
    if (!key.getBool(levelSwitch.name, &enabled)) continue;
    if (enabled)
      output.levelMask |= levelBit(levelSwitch.level);
    else
      output.levelMask &= ~levelBit(levelSwitch.level);
  }
  key.getString("Format", output.format);
  key.getString("FilterInclude", output.filterInclude);
  key.getString("FilterExclude", output.filterExclude);
}
