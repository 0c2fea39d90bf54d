// eventlog.h - the event log: event sources that report records, logs read back record by record.
//
// Simulated: each log is a file "<log>.evt" of EVENTLOGRECORDs, laid out byte for byte as the
// system lays them out, in the store directory (KV_EVENTLOG_DIR, default
// $XDG_STATE_HOME/korvane/eventlog). A source reports into the log under whose key
// HKLM "SYSTEM\CurrentControlSet\Services\Eventlog\<log>\<source>" it is registered, else into
// "Application". Only this computer is served: a server name other than null or empty fails with
// RPC_S_SERVER_UNAVAILABLE. Handles are keys of the layer's own table. Records carry no user SID.
//
// Thread safety: any thread; each report is appended whole; a read handle keeps its own cursor.
#pragma once

#include "platform/kernel/base/types.h"

inline constexpr WORD EVENTLOG_SUCCESS = 0x0000;
inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;

inline constexpr DWORD EVENTLOG_SEQUENTIAL_READ = 0x0001;
inline constexpr DWORD EVENTLOG_SEEK_READ = 0x0002;
inline constexpr DWORD EVENTLOG_FORWARDS_READ = 0x0004;
inline constexpr DWORD EVENTLOG_BACKWARDS_READ = 0x0008;

inline constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;

// The fixed part of a record; the source name, the computer name, the insertion strings and the
// data follow, then padding to 4 bytes and the Length once more.
struct EVENTLOGRECORD {
  DWORD Length;
  DWORD Reserved;  // "LfLe"
  DWORD RecordNumber;
  DWORD TimeGenerated;  // seconds since 1970 UTC
  DWORD TimeWritten;
  DWORD EventID;
  WORD EventType;
  WORD NumStrings;
  WORD EventCategory;
  WORD ReservedFlags;
  DWORD ClosingRecordNumber;
  DWORD StringOffset;
  DWORD UserSidLength;
  DWORD UserSidOffset;
  DWORD DataLength;
  DWORD DataOffset;
};
static_assert(sizeof(EVENTLOGRECORD) == 56);

// A handle to report as `source`; 0 with the last error set (ERROR_INVALID_PARAMETER for a null
// or empty source).
HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR source);
// FALSE with ERROR_INVALID_HANDLE for a handle that RegisterEventSourceW did not give.
BOOL DeregisterEventSource(HANDLE eventSource);
// Appends one record with `numStrings` insertion strings (a null one counts as empty) and
// `dataSize` bytes of `data`. `userSid` is not stored. FALSE with ERROR_INVALID_HANDLE, or
// ERROR_DISK_FULL when the store cannot be written.
BOOL ReportEventW(HANDLE eventSource, WORD type, WORD category, DWORD eventId, void* userSid, WORD numStrings,
                  DWORD dataSize, LPCWSTR* strings, void* data);
// A read handle on the log `logName`, its cursor before the first record of either direction; a
// log without records reads as empty. 0 with ERROR_INVALID_PARAMETER for a null or empty name.
HANDLE OpenEventLogW(LPCWSTR server, LPCWSTR logName);
// FALSE with ERROR_INVALID_HANDLE for a handle that OpenEventLogW did not give.
BOOL CloseEventLog(HANDLE eventLog);
// Sequential reading only (with FORWARDS or BACKWARDS): copies as many whole records as fit in
// `bufferSize` bytes, from the cursor on, and moves the cursor past them. FALSE with
// ERROR_HANDLE_EOF at the end, ERROR_INSUFFICIENT_BUFFER (and *bytesNeeded) when the next record
// does not fit, ERROR_INVALID_PARAMETER for other flags.
BOOL ReadEventLogW(HANDLE eventLog, DWORD flags, DWORD offset, void* buffer, DWORD bufferSize, DWORD* bytesRead,
                   DWORD* bytesNeeded);
