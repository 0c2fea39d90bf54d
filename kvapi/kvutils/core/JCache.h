// JCache.h - a keyed cache of reference-counted records that keeps a bounded number of idle ones.
//
// A JCacheRecord counts its holders (1 after construction). Once inserted into a JCache it is in
// use while its count is above 0 and idle at 0; idle records wait in least-recently-released
// order and the oldest is deleted when more than `capacity` of them wait. A record removed while
// in use lives until its last holder releases it and is then deleted instead of parked. Deleting
// the cache deletes every record of its map, in use or not.
//
// Thread safety: every JCache operation holds the cache's lock from start to end, so records may
// be looked up, released and removed from any thread. A record's own fields are changed only
// under its cache's lock while it is in a cache.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "kvapi/kvutils/core/JMutex.h"

class JCache;

class JCacheRecord {
 public:
  // Use count 1, in no cache.
  explicit JCacheRecord(const std::string& key);
  virtual ~JCacheRecord();
  JCacheRecord(const JCacheRecord&) = delete;
  JCacheRecord& operator=(const JCacheRecord&) = delete;

  // Gives one use back to the cache holding the record (JCache::release); nothing when in none.
  virtual void release();
  // Stores a copy of the key in `out`.
  virtual void getKey(std::string* out) const;

  // Raises the use count through the record's cache (JCache::addRef); nothing when in none.
  void addRef();

  const std::string& key() const { return recordKey; }
  // The cache holding the record, null when in none.
  JCache* cache() const { return owner; }

 private:
  friend class JCache;

  std::string recordKey;
  int32_t useCount = 1;
  JCache* owner = nullptr;
  bool removeWhenReleased = false;
  std::list<std::string>::iterator idlePosition;  // meaningful while useCount is 0
};

class JCache {
 public:
  explicit JCache(uint32_t capacity);
  // Capacity 1.
  JCache();

  // Deletes the record at once when it is idle; otherwise marks it so that its last release
  // deletes it.
  virtual void remove(JCacheRecord* record);
  // Deletes every record of the map.
  virtual ~JCache();
  JCache(const JCache&) = delete;
  JCache& operator=(const JCache&) = delete;

  // The record of `key` with its use count raised, or null.
  virtual JCacheRecord* lookup(const std::string& key);
  // Files `record` under its key; an idle record is parked at once. A different record already
  // filed under that key leaves the map: deleted when idle, deleted by its last release otherwise.
  virtual void insert(JCacheRecord* record);
  // Lowers the use count; at 0 the record is parked, or deleted when it was removed meanwhile.
  virtual void release(JCacheRecord* record);

  void setCapacity(uint32_t capacity);
  uint32_t capacity();
  // Raises the record's use count; an idle record leaves the idle list.
  void addRef(JCacheRecord* record);
  // Deletes every record and empties the map and the idle list.
  void clear();

 protected:
  // Appends the record to the idle list; deletes the oldest idle record when more than
  // `capacity` wait. REQUIRES: the lock is held.
  virtual void park(JCacheRecord* record);
  // Takes the record out of the idle list. REQUIRES: the lock is held, the record is idle.
  virtual void unpark(JCacheRecord* record);

 private:
  // Erases the map entry of `record` when it is that record's. REQUIRES: the lock is held.
  void forget(JCacheRecord* record);
  void deleteAll();

  uint32_t maxIdle;
  std::map<std::string, JCacheRecord*> records;
  std::list<std::string> idle;
  JMutex lock;
};
