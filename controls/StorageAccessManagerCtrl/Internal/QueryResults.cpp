/*
 * Maps each QueryId to its stored result so that a host's number is looked up and not followed as
 * an address; walking to the end, releasing and destruction each revoke the key before the result
 * is freed.
 */
#include "controls/StorageAccessManagerCtrl/Internal/QueryResults.h"

#include "platform/kernel/pointerkeys.h"

QueryResults::~QueryResults() {
  JAutoLock hold(lock);
  for (const auto& [key, result] : results) kvkernel::revokePointerKey(key);
  results.clear();
}

int32_t QueryResults::store(std::unique_ptr<QueryResult> result) {
  JAutoLock hold(lock);
  const uint32_t key = kvkernel::keyFromPointer(result->object());
  if (key == 0) return 0;
  results.emplace(key, std::move(result));
  return static_cast<int32_t>(key);
}

std::string QueryResults::next(int32_t queryId) {
  JAutoLock hold(lock);
  const auto found = results.find(static_cast<uint32_t>(queryId));
  if (found == results.end()) return "";
  std::string item = found->second->next();
  if (item.empty()) erase(found);
  return item;
}

int32_t QueryResults::release(int32_t queryId) {
  JAutoLock hold(lock);
  const auto found = results.find(static_cast<uint32_t>(queryId));
  if (found == results.end()) return -1;
  erase(found);
  return 0;
}

// Takes no lock itself: next and release call it while holding theirs. It invalidates `found`, so
// next copies the item's text out first.
void QueryResults::erase(std::map<uint32_t, std::unique_ptr<QueryResult>>::iterator found) {
  // The key goes first, so that no reader of the process finds the object being freed.
  kvkernel::revokePointerKey(found->first);
  results.erase(found);
}
