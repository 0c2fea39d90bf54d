// JLogConfiguration.h - the log outputs configured under SOFTWARE\Korvane\Log.
//
// Each sub-key of HKEY_LOCAL_MACHINE\SOFTWARE\Korvane\Log is one output; its string "Type" (or
// "LogType" without it) selects the kind, in exactly these spellings:
//   "Console"/"CONSOLE"      the debugger output (JDebugOutput)
//   "InProcess"/"INPROCESS"  the in-process forwarder (JInProcessForwardOutput)
//   "File"/"FILE"            a rotating log file (JRotatingLogFile), only when the boolean
//                            "AllowMultiple" is true
//   "SysLog"/"SYSLOG"        a syslog sender (JSysLog)
//   "Telnet"/"TELNET", any other text, no type: nothing.
// The configuration is only read; nothing is written to the registry.
#pragma once

class JGenericLog;
class JLog;
class JSystemRegistryKey;

// Appends one output per usable sub-key to `log`, in the registry's order; returns whether one
// of them is a "Console" output. A failure while handling a sub-key is logged as a CATCH line and
// costs that sub-key; one while opening or listing the main key costs every output. A missing
// main key gives no outputs and no line.
bool addConfiguredOutputs(JLog& log);

// Reads the values every output sub-key may hold into `output`, each optional: "WarnLevel"
// (DWORD) replaces the level mask; then the booleans "EnableLevelFullDebug" (level 1) to
// "EnableLevelCritical" (level 12) set or clear their level's bit; "Format" replaces the line
// pattern; "FilterInclude" and "FilterExclude" the filter strings. A value that cannot be read
// raises the key's error.
void readCommonOutputValues(JGenericLog& output, const JSystemRegistryKey& key);
