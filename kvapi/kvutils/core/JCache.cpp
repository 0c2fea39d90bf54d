// JCache.cpp - the keyed cache of reference-counted records.
#include "kvapi/kvutils/core/JCache.h"

// Keeps records in a map by key, and the keys of unused ones in a list ordered by release. Lookup
// and addRef take a record off the list when its count leaves 0; the last release parks it there
// or deletes it if it was marked. Records only forward to their cache, which changes the counts
// under its lock.
JCacheRecord::JCacheRecord(const std::string& key) : recordKey(key) {}

JCacheRecord::~JCacheRecord() = default;

void JCacheRecord::release() {
  if (owner) owner->release(this);
}

void JCacheRecord::getKey(std::string* out) const { *out = recordKey; }

void JCacheRecord::addRef() {
  if (owner) owner->addRef(this);
}

JCache::JCache(uint32_t capacity) : maxIdle(capacity) {}

JCache::JCache() : JCache(1) {}

void JCache::remove(JCacheRecord* record) {
  JAutoLock guard(lock);
  if (record->useCount == 0) {
    // The list position is stored in the record, so it must be used before the delete.
    unpark(record);
    forget(record);
    delete record;
  } else {
    record->removeWhenReleased = true;
  }
}

JCache::~JCache() {
  JAutoLock guard(lock);
  deleteAll();
}

JCacheRecord* JCache::lookup(const std::string& key) {
  JAutoLock guard(lock);
  auto found = records.find(key);
  if (found == records.end()) return nullptr;
  JCacheRecord* record = found->second;
  if (record->useCount++ == 0) unpark(record);
  return record;
}

void JCache::insert(JCacheRecord* record) {
  JAutoLock guard(lock);
  auto found = records.find(record->recordKey);
  if (found != records.end() && found->second != record) {
    // The record filed before leaves the map; its holders keep it until their last release.
    JCacheRecord* previous = found->second;
    records.erase(found);
    if (previous->useCount == 0) {
      unpark(previous);
      delete previous;
    } else {
      previous->removeWhenReleased = true;
    }
  }
  records[record->recordKey] = record;
  record->owner = this;
  if (record->useCount == 0) park(record);
}

void JCache::release(JCacheRecord* record) {
  JAutoLock guard(lock);
  // A surplus release is ignored; otherwise an idle record would be parked a second time.
  if (record->useCount <= 0) return;
  if (--record->useCount > 0) return;
  if (record->removeWhenReleased) {
    forget(record);
    delete record;
  } else {
    park(record);
  }
}

void JCache::setCapacity(uint32_t capacity) {
  JAutoLock guard(lock);
  // Nothing is deleted here; the new limit is first applied when a record is next parked.
  maxIdle = capacity;
}

uint32_t JCache::capacity() {
  JAutoLock guard(lock);
  return maxIdle;
}

void JCache::addRef(JCacheRecord* record) {
  JAutoLock guard(lock);
  if (record->useCount++ == 0) unpark(record);
}

void JCache::clear() {
  JAutoLock guard(lock);
  deleteAll();
}

void JCache::park(JCacheRecord* record) {
  record->idlePosition = idle.insert(idle.end(), record->recordKey);
  // With a capacity of 1, parking B while A waits deletes A. With 0 the record just parked is
  // itself the oldest and is deleted, so it must not be touched after this call.
  if (idle.size() <= maxIdle) return;
  auto oldest = records.find(idle.front());
  idle.pop_front();
  if (oldest == records.end()) return;
  JCacheRecord* victim = oldest->second;
  records.erase(oldest);
  delete victim;
}

void JCache::unpark(JCacheRecord* record) { idle.erase(record->idlePosition); }

void JCache::forget(JCacheRecord* record) {
  auto found = records.find(record->recordKey);
  // The pointer is compared because a newer record may already be filed under the same key and
  // must stay.
  if (found != records.end() && found->second == record) records.erase(found);
}

void JCache::deleteAll() {
  for (auto& [key, record] : records) delete record;
  records.clear();
  idle.clear();
}
