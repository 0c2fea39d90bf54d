// QueryResults.h - the stored results of a controller's queries, walked item by item by QueryId.
//
// A QueryId is the 32-bit pointer key (platform/kernel/pointerkeys.h) of the stored result's
// object, so another control of the process can find a search's result set from it. Only keys
// that this table handed out and has not freed reach a result: any other number, a stale one
// included, finds nothing and is never taken for an address.
//
// Thread safety: every operation takes the table's lock; a result is formatted and freed under it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kvapi/kvutils/core/JMutex.h"

// One stored result with its cursor.
class QueryResult {
 public:
  virtual ~QueryResult() = default;
  // The text of the item under the cursor, then the cursor advances; "" at the end.
  virtual std::string next() = 0;
  // The object that the QueryId stands for.
  virtual void* object() = 0;
};

class QueryResults {
 public:
  QueryResults() = default;
  QueryResults(const QueryResults&) = delete;
  QueryResults& operator=(const QueryResults&) = delete;
  // Revokes every key and frees every result.
  ~QueryResults();

  // Stores `result` and returns its QueryId; 0 (the result freed) when no key is left.
  int32_t store(std::unique_ptr<QueryResult> result);
  // The next item of the result of `queryId`; "" for an unknown QueryId. An empty item frees
  // the result and ends its QueryId.
  std::string next(int32_t queryId);
  // Frees the result of `queryId`: 0, or -1 for an unknown QueryId.
  int32_t release(int32_t queryId);

 private:
  void erase(std::map<uint32_t, std::unique_ptr<QueryResult>>::iterator found);

  JMutex lock;
  std::map<uint32_t, std::unique_ptr<QueryResult>> results;
};
