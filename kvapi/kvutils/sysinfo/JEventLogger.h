// JEventLogger.h - writing records to the event log under an event source, and reading a log's
// records back with their message texts.
//
// Modes: -1 closed, 0 read (a log opened with OpenEventLogW), 1 write (a source registered with
// RegisterEventSourceW). Texts are UTF-8 here and UTF-16 at the system calls.
//
// Errors: open, report and readRecords throw JSysError with the system error code and the name
// of the failed call; messageText logs and swallows its errors (the text stays empty).
//
// Thread safety: none; one thread at a time (KVEventLogger adds a lock).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/base/types.h"

class JEventLogRecord;

class JEventLogger {
 public:
  JEventLogger() = default;
  // Opens at once (open).
  JEventLogger(int mode, const char* sourceName, const char* serverName);
  // Closes.
  virtual ~JEventLogger();
  JEventLogger(const JEventLogger&) = delete;
  JEventLogger& operator=(const JEventLogger&) = delete;

  // Closes, then with mode 1 registers `sourceName` on `serverName` (null: this computer), with
  // mode 0 opens the log named `sourceName`; any other mode opens nothing. Keeps the mode and
  // copies of both names.
  void open(int mode, const char* sourceName, const char* serverName);
  // Releases the handle by mode and forgets the names; nothing when closed.
  void close();
  int getMode() const { return mode; }

  // Writes one record through the write handle; a null string is written as an empty one.
  void report(WORD type, WORD category, DWORD eventId, WORD count, const char* const* strings, void* userSid,
              DWORD dataSize, void* data);
  // Category 0, no user, no data. Without a format no strings; else the formatted text (at most
  // 2047 characters, longer output cut) as the single insertion string.
  void reportSuccess(DWORD eventId, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void reportInformation(DWORD eventId, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void reportWarning(DWORD eventId, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void reportError(DWORD eventId, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void reportSuccess(DWORD eventId, const char* const* strings, WORD count);
  void reportInformation(DWORD eventId, const char* const* strings, WORD count);
  void reportWarning(DWORD eventId, const char* const* strings, WORD count);
  void reportError(DWORD eventId, const char* const* strings, WORD count);
  // Formats into 2048 bytes and writes the text as the single string of a record of `type`;
  // a null format writes no strings.
  void reportFormatted(WORD type, DWORD eventId, const char* format, va_list args)
      __attribute__((format(printf, 4, 0)));

  // Reads the log `logName` of the logger's server newest first and appends to `records` (which
  // then owns them) each record of a source in `sourceNames` (null: every source), with its
  // message text. Examines at most maximum + 1 records (-1: all). Leaves the logger open for
  // reading that log.
  void readRecords(std::vector<JEventLogRecord*>& records, const char* logName,
                   const std::vector<std::string>* sourceNames, int32_t maximum);
  // Fills the record's message text from the "EventMessageFile" of its source.
  void messageText(JEventLogRecord& record);

 private:
  HANDLE handle = 0;
  int mode = -1;
  std::string sourceName;  // the source or log name given to open
  std::string serverName;
  bool hasServer = false;  // serverName was given (else this computer)
};
