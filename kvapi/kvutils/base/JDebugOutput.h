// JDebugOutput.h - the log output to the debugger (OutputDebugStringA).
//
// Each line loses its trailing LF, CR, blank and tab characters and gets one LF.
//
// Thread safety: write runs under the log mutex (JLog.h).
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/base/JGenericLog.h"

class JSystemRegistryKey;

class JDebugOutput : public JGenericLog {
 public:
  JDebugOutput(uint32_t levelMask, const std::string& pattern);
  // A "Console" output: the common values of a configured sub-key (JLogConfiguration.h); an
  // unreadable value raises (JSystemRegistryKey).
  explicit JDebugOutput(const JSystemRegistryKey& key);

  void write(int level, const char* line, const char* file, int sourceLine) override;
};
