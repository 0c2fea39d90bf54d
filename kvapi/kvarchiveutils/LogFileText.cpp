// LogFileText.cpp - whole-file line reading and committed writes of the archive logs.
#include "kvapi/kvarchiveutils/LogFileText.h"

#include <memory>

#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/jfile/SafeReplace.h"

// Reads a log whole before cutting it into lines, so "a\r\n\nb" gives "a", an empty line and "b",
// and an empty file gives no lines. A log is replaced by writing a copy in full and then
// committing it. A failed write therefore leaves the old file in place.
std::vector<std::string> readLogLines(const char* path) {
  std::unique_ptr<JFileSocket> file(openAndPurgeTemps(path));
  std::string content;
  char buffer[4096];
  for (;;) {
    const int32_t count = file->read(buffer, sizeof buffer);
    if (count <= 0) break;
    content.append(buffer, static_cast<size_t>(count));
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    const bool terminated = end != std::string::npos;
    if (!terminated) end = content.size();
    size_t length = end - start;
    // A "\r" at the end of a last line without "\n" is kept.
    if (terminated && length > 0 && content[end - 1] == '\r') --length;
    lines.push_back(content.substr(start, length));
    start = end + 1;
  }
  return lines;
}

void writeLogFile(const char* path, const std::string& text) { writeAndCommit(openTempForWrite(path), path, text); }

void writeAndCommit(JFileSocket* file, const char* path, const std::string& text) {
  try {
    // Empty text skips the write but the empty copy is still committed.
    if (!text.empty()) file->write(text.data(), static_cast<int32_t>(text.size()));
  } catch (...) {
    delete file;
    throw;
  }
  commitFile(file, path);
}
