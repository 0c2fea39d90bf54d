// StorageAccessController.h - the storage access control's client of the storage manager, the
// server that keeps the archives.
//
// Each storage operation is one request to the storage manager (StorageManagerInterface.h)
// under the controller's time-out. Query results are stored until the host has walked them
// (QueryResults.h); failures are recorded as texts in the last-error list of JRPCController and
// logged at level Error. The remote copy receives the interval's frames on a TCP port of its own
// and writes them to a media file (DataReceiver.h). Built on port 31337, host "localhost",
// time-out 2500 ms, blocking off; nothing connects before `connect`.
//
// Thread safety: the operations run on the control's thread; the RPC calls are made under the
// controller's lock, the results under the results' own lock, never both at once. Link events
// reach the owner on the link-event queue thread (JRPCController.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "controls/StorageAccessManagerCtrl/Internal/QueryResults.h"
#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessCtrlInterface.h"
#include "kvapi/kvutils/jrpc/JRPCController.h"

class JParams;
class JTime;
class StorageManagerInterface;
class StorageQuery;

class StorageAccessController : public JRPCController, public StorageAccessCtrlInterface {
 public:
  class DbQueryResult;
  class ListAlarmNamesResult;
  class ListSourcesResult;
  class DataReceiver;

  // The longest copy interval, three days in microseconds.
  static constexpr uint64_t kMaxCopyInterval = 259200000000;

  // `owner` (not owned, may be null) receives the link events.
  explicit StorageAccessController(JRPCNotifyWithContext* owner);
  ~StorageAccessController() override;

  int32_t remoteCopy(const char* sourceName, int32_t fps, const char* backupPath, const char* startDate,
                     const char* endDate) override;
  int32_t localCopy(const char* sourceName, int32_t fps, const char* backupPath, const char* startDate,
                    const char* endDate) override;
  int32_t unprotect(const char* sourceName, int32_t fps, const char* protectedStart, const char* protectedEnd) override;
  // The validity texts are not read: TsValidStart and TsValidEnd carry 0.
  int32_t protect(const char* sourceName, int32_t fps, const char* protectedStart, const char* protectedEnd,
                  const char* validityStart, const char* validityEnd, const char* details) override;
  int32_t releaseQuery(int32_t queryId) override;
  int32_t alarmLogQuery(const char* sourceName, int32_t fps) override;
  int32_t protectedLogQuery(const char* sourceName, int32_t fps) override;
  std::string getNext(int32_t queryId) override;
  int32_t sourcesQuery() override;
  int32_t alarmNamesQuery() override;
  int32_t databaseQuery(const char* criteria) override;
  int32_t alarm(const char* sourceName, int32_t fps, const char* alarmName, const char* incidentDate, const char* start,
                const char* end) override;
  int32_t erase(const char* sourceName, int32_t fps, const char* start, const char* end) override;
  int32_t addFile(const char* fileName, const char* diskSpaceName, const char* sourceName, const char* alarmName,
                  const char* startDate) override;
  int32_t removeAlarmByInterval(const char* sourceName, int32_t fps, const char* alarmName, const char* start,
                                const char* end) override;
  int32_t removeAlarmByDate(const char* sourceName, int32_t fps, const char* alarmName,
                            const char* incidentDate) override;
  std::string getLastError() override;

  // Archive server bookkeeping of the storage manager: 0 once answered (clear), the answer's
  // "result" (create, delete); -1 without a link, when the call fails or "result" is missing.
  int32_t clearArchiveServers();
  int32_t createArchiveServer(int32_t fps, const char* sourceName);
  int32_t deleteArchiveServer(int32_t fps, const char* sourceName);

  // Adds `text` to the last errors and logs it at level Error.
  void report(const std::string& text);
  // Reports the remote error of `answer`, if any, and says whether there was one.
  bool reportRemoteError(const JParams& answer);

 private:
  // The texts of one acting operation's failures.
  struct ActionTexts {
    const char* notConnected;
    const char* badDate;
    const char* callFailed;
    const char* intervalTooLarge = nullptr;  // set: the two dates are a copy interval
  };
  // The frame of the acting operations: link check, date conversion (`dates` in, `times` out),
  // the copy interval check when the texts ask for it, then `call` under the lock; 0, or -1 with
  // the reason reported.
  template <class Call>
  int32_t act(const ActionTexts& texts, std::initializer_list<const char*> dates, JTime* times, Call&& call);
  // The frame of the queries: link check, `call`, remote error, then `read` of the answer into
  // a stored result; its QueryId, or 0 with the reason reported.
  template <class Call, class Read>
  int32_t query(const char* prefix, const char* deserialisationText, Call&& call, Read&& read);
  // One storage manager call under the lock: the answer, or null with the caught error logged.
  template <class Call>
  std::unique_ptr<JParams> callManager(Call&& call);
  // The criteria text read into `query`; false with the reason reported for a bad date.
  bool readCriteria(const char* criteria, StorageQuery& query);

  QueryResults results;
};
