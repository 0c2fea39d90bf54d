// LogCapture.h - a log output that records every line it writes, and a scope that installs it.
//
// ScopedLogCapture replaces the process's log by a fresh one that skips the registry and holds
// one LogCapture, and deletes that log again at the end of the scope, so that each test starts
// and ends without a log.
//
// Thread safety: write runs under the log mutex; lines() may be called from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JGenericLog.h"

struct LoggedLine {
  int level;
  std::string line;  // the expanded line
  std::string file;
  int sourceLine;
};

class LogCapture : public JGenericLog {
 public:
  LogCapture(uint32_t levelMask, const std::string& pattern, bool singleLine);

  void write(int level, const char* line, const char* file, int sourceLine) override;

  std::vector<LoggedLine> lines() const;
  // The lines whose expanded text contains `text`.
  std::vector<LoggedLine> linesContaining(const std::string& text) const;

 private:
  mutable std::mutex mutex;
  std::vector<LoggedLine> recorded;
};

class ScopedLogCapture {
 public:
  // Every level written by default, each line as the bare message (plus the line end).
  explicit ScopedLogCapture(uint32_t levelMask = 0xFFFFFFFFu, const std::string& pattern = "%m",
                            bool singleLine = false);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  LogCapture& operator*() const { return *capture; }
  LogCapture* operator->() const { return capture; }

 private:
  LogCapture* capture;  // owned by the log
};
