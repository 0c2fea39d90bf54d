// StorageAccessCtrlInterface.h - what the storage access control asks of its controller.
//
// Texts are UTF-8; date arguments are UTC date texts, month first ("%d/%d/%d %d:%d:%d.%d",
// anything after the seventh number ignored). The acting operations return 0 on success and -1
// on any failure; the queries return a nonzero QueryId, or 0 on failure. Every failure leaves
// its reason in the last-error list that getLastError reads, newest first. No operation throws.
//
// Thread safety: as the implementation (StorageAccessController.h).
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"

class StorageAccessCtrlInterface : public virtual JRPCControllerInterface {
 public:
  // Copies the interval of the source to `backupPath` on this computer; returns when the copy
  // has ended.
  virtual int32_t remoteCopy(const char* sourceName, int32_t fps, const char* backupPath, const char* startDate,
                             const char* endDate) = 0;
  // Has the storage manager copy the interval to `backupPath` on its own side.
  virtual int32_t localCopy(const char* sourceName, int32_t fps, const char* backupPath, const char* startDate,
                            const char* endDate) = 0;
  virtual int32_t unprotect(const char* sourceName, int32_t fps, const char* protectedStart,
                            const char* protectedEnd) = 0;
  virtual int32_t protect(const char* sourceName, int32_t fps, const char* protectedStart, const char* protectedEnd,
                          const char* validityStart, const char* validityEnd, const char* details) = 0;
  // Frees a stored result early; -1 for a QueryId that names none.
  virtual int32_t releaseQuery(int32_t queryId) = 0;
  virtual int32_t alarmLogQuery(const char* sourceName, int32_t fps) = 0;
  virtual int32_t protectedLogQuery(const char* sourceName, int32_t fps) = 0;
  // The next item text of the result; "" at its end (the result is then freed) and for a
  // QueryId that names no stored result.
  virtual std::string getNext(int32_t queryId) = 0;
  virtual int32_t sourcesQuery() = 0;
  virtual int32_t alarmNamesQuery() = 0;
  // `criteria`: a parameter text (AlarmName, RequireAlarm, FileType, Fps, MinFps, MaxFps,
  // RequireProtected, StartDate, EndDate, SourceName); keys absent or unreadable keep the
  // default of a query that matches everything.
  virtual int32_t databaseQuery(const char* criteria) = 0;
  virtual int32_t alarm(const char* sourceName, int32_t fps, const char* alarmName, const char* incidentDate,
                        const char* start, const char* end) = 0;
  virtual int32_t erase(const char* sourceName, int32_t fps, const char* start, const char* end) = 0;
  // The texts are passed on as given; the start date is not converted.
  virtual int32_t addFile(const char* fileName, const char* diskSpaceName, const char* sourceName,
                          const char* alarmName, const char* startDate) = 0;
  virtual int32_t removeAlarmByInterval(const char* sourceName, int32_t fps, const char* alarmName, const char* start,
                                        const char* end) = 0;
  virtual int32_t removeAlarmByDate(const char* sourceName, int32_t fps, const char* alarmName,
                                    const char* incidentDate) = 0;
  // The newest recorded error text, removed from the list; "" when none is left.
  virtual std::string getLastError() = 0;
};
