// JDebugOutput.cpp - the debugger output.
#include "kvapi/kvutils/base/JDebugOutput.h"

#include "kvapi/kvutils/base/JLogConfiguration.h"
#include "platform/win32.h"

// Sends log lines to the debugger; the level mask and format come from the arguments or from a
// registry key, and write evens out the end of each line before passing it on.
JDebugOutput::JDebugOutput(uint32_t levelMask, const std::string& pattern) : JGenericLog(false) {
  this->levelMask = levelMask;
  format = pattern;
}

JDebugOutput::JDebugOutput(const JSystemRegistryKey& key) : JGenericLog(false) { readCommonOutputValues(*this, key); }

void JDebugOutput::write(int, const char* line, const char*, int) {
  std::string text = line;
  const size_t end = text.find_last_not_of("\n\r \t");
  // "done \r\n" is cut to "done"; a line of nothing but these characters becomes empty and is sent
  // as a lone line feed.
  text.resize(end == std::string::npos ? 0 : end + 1);
  text += '\n';
  OutputDebugStringA(text.c_str());
}
