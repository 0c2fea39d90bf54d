// LogCapture.cpp - the recording log output.
#include "tests/support/LogCapture.h"

#include "kvapi/kvutils/base/JLog.h"

// Log lines arrive through write, which copies them into a list under a mutex, and readers get
// copies of that list, so a result stays valid while logging goes on.
LogCapture::LogCapture(uint32_t levelMask, const std::string& pattern, bool singleLine) : JGenericLog(singleLine) {
  this->levelMask = levelMask;
  format = pattern;
}

void LogCapture::write(int level, const char* line, const char* file, int sourceLine) {
  std::lock_guard<std::mutex> lock(mutex);
  recorded.push_back({level, line, file, sourceLine});
}

std::vector<LoggedLine> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex);
  return recorded;
}

std::vector<LoggedLine> LogCapture::linesContaining(const std::string& text) const {
  std::vector<LoggedLine> found;
  // Takes no lock itself: lines() locks the mutex, which is not recursive, so holding it here
  // would deadlock.
  for (const LoggedLine& line : lines())
    if (line.line.find(text) != std::string::npos) found.push_back(line);
  return found;
}

ScopedLogCapture::ScopedLogCapture(uint32_t levelMask, const std::string& pattern, bool singleLine)
    : capture(new LogCapture(levelMask, pattern, singleLine)) {
  // The old log must go first, so that addOutput reaches the new one.
  JLog::destroy();
  JLog::create(JLog::kSkipRegistry);
  JLog::get()->addOutput(capture);
}

ScopedLogCapture::~ScopedLogCapture() { JLog::destroy(); }
