// LogLineFields.cpp - splitting and sanitising the fields of the archive log files.
#include "kvapi/kvarchiveutils/LogLineFields.h"

#include "kvapi/kvutils/jtime/JTime.h"

// Cuts log lines into fields at tabs and turns texts and times into field text, so that what the
// writer emits can be split again by the reader.
std::vector<std::string> splitLogLine(std::string_view line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == '\t') ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != '\t') ++pos;
    if (pos > start) fields.emplace_back(line.substr(start, pos - start));
  }
  return fields;
}

std::string logFieldText(std::string_view text, bool tabs) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n' || (tabs && c == '\t')) c = ' ';
  return out;
}

std::string logDateText(const JTime& time) {
  // The documented form takes 29 characters, 30 with its terminating zero, so 33 leaves room.
  char buffer[33];
  time.format(buffer, sizeof buffer);
  return buffer;
}
