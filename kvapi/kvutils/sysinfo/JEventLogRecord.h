// JEventLogRecord.h - one record read back from the event log, with its message text.
//
// Holds a byte-for-byte copy of the EVENTLOGRECORD (its Length bytes), the name of the log it
// came from and the message text (empty until JEventLogger::messageText fills it). Accessors
// read the copy; a record whose offsets point outside its Length yields empty texts.
//
// Thread safety: as a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/eventlog/eventlog.h"

class JEventLogRecord {
 public:
  // Copies the record that starts at `raw` (its Length field gives the size).
  JEventLogRecord(const uint8_t* raw, std::u16string logName);
  virtual ~JEventLogRecord() = default;

  const EVENTLOGRECORD& header() const { return *reinterpret_cast<const EVENTLOGRECORD*>(raw.data()); }
  DWORD getEventID() const { return header().EventID; }
  // The text that follows the fixed part.
  std::u16string getSourceName() const;
  // The NumStrings insertion strings, in order.
  std::vector<std::u16string> getStrings() const;
  const std::u16string& getLogName() const { return logName; }
  const std::u16string& getMessageText() const { return messageText; }
  void setMessageText(std::u16string text) { messageText = std::move(text); }

 private:
  // The zero-terminated text at `offset`, cut at the end of the record; sets `next` past it.
  std::u16string textAt(size_t offset, size_t* next) const;

  std::vector<uint8_t> raw;  // aligned for EVENTLOGRECORD by the vector's allocation
  std::u16string messageText;
  std::u16string logName;
};
