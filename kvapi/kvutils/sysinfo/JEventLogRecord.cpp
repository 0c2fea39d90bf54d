// JEventLogRecord.cpp - copying the raw record and reading its texts.
#include "kvapi/kvutils/sysinfo/JEventLogRecord.h"

#include <cstring>

// Copies one raw event record into its own buffer and decodes the texts behind the fixed part on
// demand. The constructor raises a too small length to the size of the fixed part, so header()
// stays within the copy; the source must have that many bytes. The text readers walk the copy and
// stop at its end.
JEventLogRecord::JEventLogRecord(const uint8_t* record, std::u16string logName) : logName(std::move(logName)) {
  DWORD length = 0;
  std::memcpy(&length, record, sizeof length);
  if (length < sizeof(EVENTLOGRECORD)) length = sizeof(EVENTLOGRECORD);
  raw.assign(record, record + length);
}

std::u16string JEventLogRecord::textAt(size_t offset, size_t* next) const {
  std::u16string text;
  size_t pos = offset;
  for (; pos + sizeof(char16_t) <= raw.size(); pos += sizeof(char16_t)) {
    char16_t unit;
    std::memcpy(&unit, raw.data() + pos, sizeof unit);
    if (unit == 0) break;
    text += unit;
  }
  // Without a terminator this lies beyond the copy: a text cut at byte 60 of 60 gives 62, which
  // ends the loop in getStrings.
  if (next) *next = pos + sizeof(char16_t);
  return text;
}

std::u16string JEventLogRecord::getSourceName() const { return textAt(sizeof(EVENTLOGRECORD), nullptr); }

std::vector<std::u16string> JEventLogRecord::getStrings() const {
  std::vector<std::u16string> strings;
  size_t pos = header().StringOffset;
  for (WORD i = 0; i < header().NumStrings && pos < raw.size(); ++i) strings.push_back(textAt(pos, &pos));
  return strings;
}
