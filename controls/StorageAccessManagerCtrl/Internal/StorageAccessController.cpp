// StorageAccessController.cpp - the acting operations, the queries, the result walk and the
// error texts.
#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessController.h"

#include "controls/StorageAccessManagerCtrl/Internal/StorageManagerInterface.h"
#include "controls/StorageAccessManagerCtrl/Internal/StorageResultHolders.h"
#include "kvapi/kvarchiveutils/StorageQuery.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/core/TextCase.h"
#include "kvapi/kvutils/core/TypeName.h"
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JRPCSerialisation.h"

namespace {

constexpr int kLevelError = 11;

// A null text goes to parseUTC as an empty one, and parseUTC's verdict is returned as it stands.
bool convertDate(const char* text, JTime& out) { return JTime::parseUTC(text ? text : "", out); }

// A std::string must not be built from a null pointer, so the operations pass the host's optional
// texts through here; null arrives in the request as an empty text.
std::string textOf(const char* text) { return text ? text : ""; }

// A string key of the criteria, read as the Extract members read it.
bool readString(const char* name, const char* criteria, std::string& out) {
  // The reader hands over an array that has to be freed here with delete[]. When the read fails,
  // `out` keeps its former content, so callers must test the return value before using it.
  char* text = nullptr;
  if (JRPCController::readStringParam(name, criteria, text) != 0) return false;
  out = text ? text : "";
  delete[] text;
  return true;
}

// The position in the table is the code, compared without regard to case: "audio" gives 2. An
// unknown name gives 0, the same as "Any", so it is not reported as an error. The loop bound has
// to follow the table's length.
int32_t fileTypeCode(const std::string& name) {
  const char* const names[] = {"Any", "Video", "Audio", "MetaData"};
  for (int32_t code = 0; code < 4; ++code)
    if (equalsIgnoringCase(name, names[code])) return code;
  return 0;
}

}  // namespace

StorageAccessController::StorageAccessController(JRPCNotifyWithContext* owner)
    : JRPCController(owner, 31337, "localhost", 2500, false) {}

StorageAccessController::~StorageAccessController() = default;

void StorageAccessController::report(const std::string& text) {
  pushErrorText("%s", text.c_str());
  log(kLevelError, text.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
}

// The text goes to two places in two forms: the last-error list gets it bare, while the log line
// gets the "Remote Manager Error: " prefix. An answer without a remote error leaves both
// untouched.
bool StorageAccessController::reportRemoteError(const JParams& answer) {
  std::string text;
  if (!StorageManagerInterface::remoteError(answer, text)) return false;
  pushErrorText("%s", text.c_str());
  const std::string line = "Remote Manager Error: " + text + "\n";
  log(kLevelError, line.c_str(), __FILE__, __LINE__, typeNameOf(*this).c_str(), nullptr);
  return true;
}

// The callers test the link before the lock is taken, so the connection may be gone by now; it is
// looked up again under the lock and held there for the whole call. A missing connection is thrown
// so that it shares the path of a failed call. The error is only logged here: adding a text to the
// last errors is left to the caller, which knows the operation's wording.
template <class Call>
std::unique_ptr<JParams> StorageAccessController::callManager(Call&& call) {
  JAutoLock hold(lock);
  try {
    JRPCClientNotify* connection = connectedClient();
    if (!connection) throw new JRPCConnectionLostError(__FILE__, __LINE__);
    StorageManagerInterface manager(*connection, getTimeOut());
    return call(manager);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return nullptr;
  }
}

// `times` needs one slot for each entry of `dates` and is filled in the same order. The
// operations' lambdas capture that array by reference, so they see the converted values because
// `call` runs after the loop.
template <class Call>
int32_t StorageAccessController::act(const ActionTexts& texts, std::initializer_list<const char*> dates, JTime* times,
                                     Call&& call) {
  if (getLinkState() != kConnected) {
    report(texts.notConnected);
    return -1;
  }
  JTime* time = times;
  // The first date that does not parse ends the operation, before anything is sent to the storage
  // manager.
  for (const char* date : dates)
    if (!convertDate(date, *time++)) {
      report(texts.badDate);
      return -1;
    }
  // Reads times[0] as the start and times[1] as the end, so an operation that sets this text must
  // pass at least two dates in that order. Exactly three days, a difference of 259200000000, still
  // passes; one microsecond more is refused.
  if (texts.intervalTooLarge && times[1].value - times[0].value > kMaxCopyInterval) {
    report(texts.intervalTooLarge);
    return -1;
  }
  const std::unique_ptr<JParams> answer = callManager(call);
  if (!answer) {
    report(texts.callFailed);
    return -1;
  }
  // An answer that arrived can still carry an error of the storage manager, which counts as a
  // failure of the operation.
  return reportRemoteError(*answer) ? -1 : 0;
}

// Failure is 0 here and not -1, matching the value that the result table returns when it has no
// key. callManager has released the controller's lock when it returns, so the answer is read and
// stored without it.
template <class Call, class Read>
int32_t StorageAccessController::query(const char* prefix, const char* deserialisationText, Call&& call, Read&& read) {
  if (getLinkState() != kConnected) {
    report(std::string(prefix) + " Failed: Not connected to Manager");
    return 0;
  }
  const std::unique_ptr<JParams> answer = callManager(call);
  if (!answer) {
    report(std::string(prefix) + " Failed: RPC");
    return 0;
  }
  if (reportRemoteError(*answer)) return 0;
  std::unique_ptr<QueryResult> result = read(*answer);
  if (!result) {
    report(deserialisationText);
    return 0;
  }
  return results.store(std::move(result));
}

namespace {

// Reads the answer's object `member` into a new Object wrapped in Holder; null when it fails.
template <class Holder, class Object>
std::unique_ptr<QueryResult> readResult(JParams& answer, const char* member) {
  // The object is filled before it is wrapped, so after a failed read it is freed here and no
  // half-read result reaches the table.
  auto object = std::make_unique<Object>();
  if (!StorageManagerInterface::readObject(answer, member, *object)) return nullptr;
  return std::make_unique<Holder>(std::move(object));
}

}  // namespace

int32_t StorageAccessController::localCopy(const char* sourceName, int32_t fps, const char* backupPath,
                                           const char* startDate, const char* endDate) {
  const ActionTexts texts = {"Local Backup Failed: Not connected to Manager",
                             "Local Backup Failed Failed: Bad format for Ntp date (see documentation)",
                             "Local Backup Failed: RPC", "Local Backup Failed: Interval too large"};
  JTime times[2];
  return act(texts, {startDate, endDate}, times, [&](StorageManagerInterface& manager) {
    // The request takes the end before the start, so the indexes run backwards: times[1] is
    // endDate and times[0] is startDate. The other interval operations below do the same.
    return manager.localCopy(textOf(backupPath), times[1], times[0], fps, textOf(sourceName));
  });
}

int32_t StorageAccessController::unprotect(const char* sourceName, int32_t fps, const char* protectedStart,
                                           const char* protectedEnd) {
  // The interval text is left out and stays null, so act puts no limit on the length of the
  // interval.
  const ActionTexts texts = {"Unprotect Failed: Not connected to Manager",
                             "Unprotect Failed: Bad format for Ntp date (see documentation)", "Unprotect Failed: RPC"};
  JTime times[2];
  return act(texts, {protectedStart, protectedEnd}, times, [&](StorageManagerInterface& manager) {
    return manager.unprotect(times[1], times[0], fps, textOf(sourceName));
  });
}

int32_t StorageAccessController::protect(const char* sourceName, int32_t fps, const char* protectedStart,
                                         const char* protectedEnd, const char*, const char*, const char* details) {
  const ActionTexts texts = {"Protect Failed: Not connected to Manager",
                             "Protect Failed: Bad format for Ntp date (see documentation)", "Protect Failed: RPC"};
  JTime times[2];
  return act(texts, {protectedStart, protectedEnd}, times, [&](StorageManagerInterface& manager) {
    return manager.protect(textOf(details), JTime(0), JTime(0), times[1], times[0], fps, textOf(sourceName));
  });
}

int32_t StorageAccessController::alarm(const char* sourceName, int32_t fps, const char* alarmName,
                                       const char* incidentDate, const char* start, const char* end) {
  const ActionTexts texts = {"Alarm Failed: Not connected to Manager",
                             "Alarm Failed: Bad format for Ntp date (see documentation)", "Alarm Failed: RPC"};
  JTime times[3];
  return act(texts, {incidentDate, start, end}, times, [&](StorageManagerInterface& manager) {
    // The dates were listed as incident, start, end and go out in reverse: times[2] is the end,
    // times[1] the start and times[0] the incident date.
    return manager.alarm(times[2], times[1], times[0], textOf(alarmName), fps, textOf(sourceName));
  });
}

int32_t StorageAccessController::erase(const char* sourceName, int32_t fps, const char* start, const char* end) {
  const ActionTexts texts = {"Erase Failed: Not connected to Manager",
                             "Erase Failed: Bad format for Ntp date (see documentation)", "Erase Failed: RPC"};
  JTime times[2];
  return act(texts, {start, end}, times, [&](StorageManagerInterface& manager) {
    return manager.erase(times[1], times[0], fps, textOf(sourceName));
  });
}

int32_t StorageAccessController::addFile(const char* fileName, const char* diskSpaceName, const char* sourceName,
                                         const char* alarmName, const char* startDate) {
  // With no dates listed, act's loop does not run and the interval check is off, so the null
  // `times` is not dereferenced and the empty bad-date text is not reported.
  const ActionTexts texts = {"Add File Failed: Not connected to Manager", "", "Add File Failed: RPC"};
  return act(texts, {}, nullptr, [&](StorageManagerInterface& manager) {
    // The start date is forwarded as the host's text without being parsed here, unlike the dates
    // of the other operations.
    return manager.addFile(textOf(startDate), textOf(alarmName), textOf(sourceName), textOf(diskSpaceName),
                           textOf(fileName));
  });
}

int32_t StorageAccessController::removeAlarmByInterval(const char* sourceName, int32_t fps, const char* alarmName,
                                                       const char* start, const char* end) {
  const ActionTexts texts = {"RemoveAlarmByInterval Failed: Not connected to Manager",
                             "RemoveAlarmByInterval Failed: Bad format for Ntp date (see documentation)",
                             "RemoveAlarmByInterval Failed: RPC"};
  JTime times[2];
  return act(texts, {start, end}, times, [&](StorageManagerInterface& manager) {
    return manager.removeAlarmByInterval(times[1], times[0], textOf(alarmName), fps, textOf(sourceName));
  });
}

int32_t StorageAccessController::removeAlarmByDate(const char* sourceName, int32_t fps, const char* alarmName,
                                                   const char* incidentDate) {
  const ActionTexts texts = {"RemoveAlarmByDate Failed: Not connected to Manager",
                             "RemoveAlarmByDate Failed: Bad format for Ntp date (see documentation)",
                             "RemoveAlarmByDate Failed: RPC"};
  // One slot is enough only while the interval text stays unset, since that check would read
  // times[1].
  JTime times[1];
  return act(texts, {incidentDate}, times, [&](StorageManagerInterface& manager) {
    return manager.removeAlarmByDate(times[0], textOf(alarmName), fps, textOf(sourceName));
  });
}

int32_t StorageAccessController::alarmNamesQuery() {
  // The first text is a prefix that query completes, for example to "Get Alarm Names Failed: RPC";
  // the second is reported whole.
  return query(
      "Get Alarm Names", "Get Alarm Names Failed: Result Deserialisation",
      [](StorageManagerInterface& manager) { return manager.getAlarmNames(); },
      [](JParams& answer) { return readResult<ListAlarmNamesResult, AlarmNamesSet>(answer, "AlarmNamesSet"); });
}

int32_t StorageAccessController::sourcesQuery() {
  return query(
      "Get Sources", "Get Sources Failed: Result Deserialisation",
      [](StorageManagerInterface& manager) { return manager.getSourceMap(); },
      [](JParams& answer) { return readResult<ListSourcesResult, SourceMap>(answer, "SourceMap"); });
}

int32_t StorageAccessController::protectedLogQuery(const char* sourceName, int32_t fps) {
  // The lambdas may capture the arguments by reference because query runs them before it returns.
  return query(
      "Get Protected Log", "Get Protected Log Failed: Result Deserialisation",
      [&](StorageManagerInterface& manager) { return manager.getProtectedLog(fps, textOf(sourceName)); },
      [](JParams& answer) { return readResult<LogQueryResult<ProtectedLog>, ProtectedLog>(answer, "ProtectedLog"); });
}

int32_t StorageAccessController::alarmLogQuery(const char* sourceName, int32_t fps) {
  return query(
      "Get Alarm Log", "Get Alarm Log Failed: Result Deserialisation",
      [&](StorageManagerInterface& manager) { return manager.getAlarmLog(fps, textOf(sourceName)); },
      [](JParams& answer) { return readResult<LogQueryResult<AlarmLog>, AlarmLog>(answer, "AlarmLog"); });
}

// A key that cannot be read leaves the query's own setting in place; a bad date is the one thing
// that refuses the criteria. On false the query may be partly filled, and databaseQuery drops it.
bool StorageAccessController::readCriteria(const char* criteria, StorageQuery& query) {
  const char* text = criteria ? criteria : "";
  std::string value;
  bool flag = false;
  int32_t number = 0;
  // An alarm name implies that an alarm is required and takes precedence: with AlarmName present,
  // RequireAlarm is not even read, so a false value there has no effect.
  if (readString("AlarmName", text, value)) {
    query.setAlarmName(value);
    query.setRequireAlarm(true);
  } else if (readBoolParam("RequireAlarm", text, flag) == 0) {
    query.setRequireAlarm(flag);
  }
  if (readString("FileType", text, value)) query.setType(fileTypeCode(value));
  if (readIntParam("Fps", text, number) == 0) query.setFPS(number);
  if (readIntParam("MinFps", text, number) == 0) query.setMinFPS(number);
  if (readIntParam("MaxFps", text, number) == 0) query.setMaxFPS(number);
  if (readBoolParam("RequireProtected", text, flag) == 0) query.setRequireProtected(flag);
  JTime time;
  if (readString("StartDate", text, value)) {
    if (!convertDate(value.c_str(), time)) {
      report("Database Query Failed: Bad format for start date (see documentation)");
      return false;
    }
    query.setStartDate(time);
  }
  if (readString("EndDate", text, value)) {
    if (!convertDate(value.c_str(), time)) {
      report("Database Query Failed: Bad format for end date (see documentation)");
      return false;
    }
    query.setEndDate(time);
  }
  if (readString("SourceName", text, value)) query.setSourceName(value);
  return true;
}

int32_t StorageAccessController::databaseQuery(const char* criteria) {
  // query makes this check again, but doing it first means that a missing link is reported ahead
  // of any fault in the criteria.
  if (getLinkState() != kConnected) {
    report("Database Query Failed: Not connected to Manager");
    return 0;
  }
  StorageQuery criteriaQuery;
  if (!readCriteria(criteria, criteriaQuery)) return 0;
  // A trial run whose output is discarded. It gives a query that cannot be serialised its own
  // text; an error raised inside callManager would be reported as "Database Query Failed: RPC".
  try {
    JRPCSerialisation check;
    check.writeObject("StorageQuery", criteriaQuery);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    report("Database Query Failed: Query Serialisation");
    return 0;
  }
  return query(
      "Database Query", "Database Query Failed: Results Deserialisation",
      [&](StorageManagerInterface& manager) { return manager.dbQuery(criteriaQuery); },
      [](JParams& answer) {
        return readResult<DbQueryResult, StorageSearchResultSet>(answer, "StorageSearchResultSet");
      });
}

// Walking and releasing make no link check and do not take the controller's lock, as they work on
// the stored results alone.
std::string StorageAccessController::getNext(int32_t queryId) { return results.next(queryId); }

int32_t StorageAccessController::releaseQuery(int32_t queryId) { return results.release(queryId); }

std::string StorageAccessController::getLastError() { return popErrorText(); }

int32_t StorageAccessController::clearArchiveServers() {
  if (getLinkState() != kConnected) return -1;
  // Any answer counts as success, since its content is not examined. This operation and the two
  // below add nothing to the last errors themselves; a failed call shows up as -1 and in
  // callManager's log entry.
  return callManager([](StorageManagerInterface& manager) { return manager.clearArchiveServers(); }) ? 0 : -1;
}

int32_t StorageAccessController::createArchiveServer(int32_t fps, const char* sourceName) {
  if (getLinkState() != kConnected) return -1;
  int32_t result = -1;
  // The value leaves through the captured `result`, and the empty JParams merely satisfies
  // callManager's return type. If the call throws, the assignment does not happen and `result` is
  // still -1.
  callManager([&](StorageManagerInterface& manager) {
    result = manager.createArchiveServer(textOf(sourceName), fps);
    return std::make_unique<JParams>();
  });
  return result;
}

int32_t StorageAccessController::deleteArchiveServer(int32_t fps, const char* sourceName) {
  if (getLinkState() != kConnected) return -1;
  int32_t result = -1;
  callManager([&](StorageManagerInterface& manager) {
    // The answer is a temporary that lives until the end of this statement, so its "result" must
    // be read within it. A missing "result" raises an error that callManager catches, leaving -1.
    manager.deleteArchiveServer(fps, textOf(sourceName))->getInt32("result", result, true);
    return std::make_unique<JParams>();
  });
  return result;
}
