// StorageResultHolders.h - the stored forms of the storage manager's query answers: a search's
// result set, the alarm-name set, the source map and the two logs, each with its cursor.
//
// Each holder owns its object and starts with the cursor on the first item; its QueryId stands
// for the object itself, so the search's QueryId finds the StorageSearchResultSet.
//
// Thread safety: none; QueryResults serialises every use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/StorageAccessManagerCtrl/Internal/QueryResults.h"
#include "controls/StorageAccessManagerCtrl/Internal/StorageAccessController.h"
#include "kvapi/kvarchiveutils/AlarmLog.h"
#include "kvapi/kvarchiveutils/ProtectedLog.h"
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"
#include "kvapi/kvutils/jrpc/jrpc_map.h"
#include "kvapi/kvutils/jrpc/jrpc_set.h"
#include "kvapi/kvutils/jrpc/jrpc_vector.h"

using AlarmNamesSet = jrpc_set<std::string>;
using SourceMap = jrpc_map<std::string, jrpc_vector<int32_t>>;

// Sourcename="<name>",FileType=<type>,Fps=<fps>,StartDate="<start>",EndDate="<end>" per item.
class StorageAccessController::DbQueryResult : public QueryResult {
 public:
  explicit DbQueryResult(std::unique_ptr<StorageSearchResultSet> set) : set(std::move(set)) {}
  std::string next() override;
  void* object() override { return set.get(); }

 private:
  std::unique_ptr<StorageSearchResultSet> set;
  size_t cursor = 0;
};

// Each name as it is; an empty name ends the list.
class StorageAccessController::ListAlarmNamesResult : public QueryResult {
 public:
  explicit ListAlarmNamesResult(std::unique_ptr<AlarmNamesSet> names)
      : names(std::move(names)), cursor(this->names->begin()) {}
  std::string next() override;
  void* object() override { return names.get(); }

 private:
  std::unique_ptr<AlarmNamesSet> names;
  AlarmNamesSet::const_iterator cursor;
};

// SourceName="<name>",Fps="<fps>,<fps>,..." per source.
class StorageAccessController::ListSourcesResult : public QueryResult {
 public:
  explicit ListSourcesResult(std::unique_ptr<SourceMap> sources)
      : sources(std::move(sources)), cursor(this->sources->begin()) {}
  std::string next() override;
  void* object() override { return sources.get(); }

 private:
  std::unique_ptr<SourceMap> sources;
  SourceMap::const_iterator cursor;
};

// The toString text of each record that the log's own cursor gives; the log is rewound here.
template <class Log>
class LogQueryResult : public QueryResult {
 public:
  explicit LogQueryResult(std::unique_ptr<Log> log) : log(std::move(log)) { this->log->rewind(); }
  std::string next() override {
    const auto* record = log->next();
    return record ? record->toString() : std::string();
  }
  void* object() override { return log.get(); }

 private:
  std::unique_ptr<Log> log;
};
