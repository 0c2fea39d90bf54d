// JCache_test.cpp - parking and eviction of idle records, lookups, removal while in use,
// replacement under a taken key, destruction, and concurrent use.
#include "kvapi/kvutils/core/JCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the keys of deleted records.
class Record : public JCacheRecord {
 public:
  Record(const std::string& key, std::multiset<std::string>* deleted) : JCacheRecord(key), deleted(deleted) {}
  ~Record() override {
    if (deleted) deleted->insert(key());
  }

 private:
  std::multiset<std::string>* deleted;
};

class JCacheTest : public testing::Test {
 protected:
  Record* make(const std::string& key) { return new Record(key, &deleted); }
  bool gone(const std::string& key) const { return deleted.count(key) > 0; }

  std::multiset<std::string> deleted;
};

TEST_F(JCacheTest, CapacityBoundsIdleRecordsOldestFirst) {
  const struct {
    uint32_t capacity;
    std::set<std::string> survivors;  // after releasing a, b, c in this order
  } cases[] = {{0, {}}, {1, {"c"}}, {2, {"b", "c"}}, {5, {"a", "b", "c"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    deleted.clear();
    {
      JCache cache(c.capacity);
      EXPECT_EQ(c.capacity, cache.capacity());
      std::vector<Record*> records;
      for (const char* key : {"a", "b", "c"}) {
        records.push_back(make(key));
        cache.insert(records.back());  // use count 1: in use, never evicted
      }
      EXPECT_TRUE(deleted.empty());
      for (Record* record : records) record->release();
      for (const char* key : {"a", "b", "c"}) {
        const bool kept = c.survivors.count(key) > 0;
        EXPECT_EQ(!kept, gone(key)) << key;
        JCacheRecord* found = cache.lookup(key);
        EXPECT_EQ(kept, found != nullptr) << key;
        if (found) found->release();
      }
    }
    EXPECT_EQ(3u, deleted.size());  // the destructor deleted the rest
  }
}

TEST_F(JCacheTest, LookupTakesAnIdleRecordOutOfTheIdleList) {
  JCache cache;  // capacity 1
  EXPECT_EQ(1u, cache.capacity());
  Record* a = make("a");
  cache.insert(a);
  a->release();                     // idle
  ASSERT_EQ(a, cache.lookup("a"));  // in use again
  Record* b = make("b");
  cache.insert(b);
  b->release();  // the only idle record
  Record* c = make("c");
  c->addRef();  // in no cache yet: nothing
  cache.insert(c);
  c->release();  // two idle: b, the oldest, goes; a is in use
  EXPECT_TRUE(gone("b"));
  EXPECT_FALSE(gone("a"));
  EXPECT_FALSE(gone("c"));
  EXPECT_EQ(nullptr, cache.lookup("b"));
  EXPECT_EQ(nullptr, cache.lookup("missing"));
  a->release();  // a idle: c goes
  EXPECT_TRUE(gone("c"));
  EXPECT_FALSE(gone("a"));
}

TEST_F(JCacheTest, AddRefOnAnIdleRecordKeepsItFromEviction) {
  JCache cache(1);
  Record* a = make("a");
  cache.insert(a);
  a->release();  // idle
  a->addRef();   // in use again
  Record* b = make("b");
  cache.insert(b);
  b->release();  // the only idle record
  Record* c = make("c");
  cache.insert(c);
  c->release();  // evicts b
  EXPECT_FALSE(gone("a"));
  EXPECT_TRUE(gone("b"));
  a->release();  // evicts c
  EXPECT_TRUE(gone("c"));
  EXPECT_FALSE(gone("a"));
}

TEST_F(JCacheTest, RemovedRecordLivesUntilItsLastHolderReleasesIt) {
  JCache cache(4);
  Record* a = make("a");
  cache.insert(a);
  cache.addRef(a);  // two holders
  cache.remove(a);
  EXPECT_FALSE(gone("a"));
  std::string key;
  a->getKey(&key);  // still readable
  EXPECT_EQ("a", key);
  a->release();
  EXPECT_FALSE(gone("a"));
  a->release();  // deleted at once instead of parked
  EXPECT_TRUE(gone("a"));
  EXPECT_EQ(nullptr, cache.lookup("a"));

  Record* idle = make("idle");
  cache.insert(idle);
  idle->release();
  cache.remove(idle);  // idle: deleted at once
  EXPECT_TRUE(gone("idle"));
  EXPECT_EQ(nullptr, cache.lookup("idle"));
}

TEST_F(JCacheTest, InsertUnderATakenKeyRetiresThePreviousRecord) {
  JCache cache(4);
  Record* first = make("k");
  cache.insert(first);  // in use
  Record* second = make("k");
  cache.insert(second);
  EXPECT_TRUE(deleted.empty());
  first->release();  // the retired record goes; the new one stays filed
  EXPECT_EQ(1u, deleted.count("k"));
  EXPECT_EQ(second, cache.lookup("k"));
  second->release();
  second->release();  // idle, still cached
  EXPECT_EQ(1u, deleted.count("k"));
  Record* third = make("k");
  cache.insert(third);  // retires the idle one at once
  EXPECT_EQ(2u, deleted.count("k"));
  EXPECT_EQ(third, cache.lookup("k"));
  third->release();
  third->release();
}

TEST_F(JCacheTest, ClearAndDestructionDeleteRecordsInUseAndIdle) {
  JCache cache(4);
  cache.insert(make("used"));
  Record* idle = make("idle");
  cache.insert(idle);
  idle->release();
  cache.clear();
  EXPECT_TRUE(gone("used"));
  EXPECT_TRUE(gone("idle"));
  EXPECT_EQ(nullptr, cache.lookup("used"));
  Record* again = make("again");
  cache.insert(again);  // still usable after clear
  cache.setCapacity(0);
  EXPECT_EQ(0u, cache.capacity());
  again->release();  // capacity 0: deleted when it turns idle
  EXPECT_TRUE(gone("again"));
}

TEST_F(JCacheTest, RecordOutsideACacheIgnoresReleaseAndAddRef) {
  Record record("alone", &deleted);
  record.addRef();
  record.release();
  record.release();
  EXPECT_EQ(nullptr, record.cache());
  EXPECT_TRUE(deleted.empty());
}

TEST(JCacheConcurrency, LookupsAndReleasesFromSeveralThreadsKeepCountsRight) {
  std::atomic<int> deletions{0};
  std::atomic<int> creations{0};
  class Counted : public JCacheRecord {
   public:
    Counted(const std::string& key, std::atomic<int>* count) : JCacheRecord(key), count(count) {}
    ~Counted() override { ++*count; }
    std::atomic<int>* count;
  };
  JCache cache(2);
  const std::vector<std::string> keys = {"a", "b", "c", "d"};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const std::string& key = keys[(i + t) % keys.size()];
        JCacheRecord* record = cache.lookup(key);
        if (!record) {
          record = new Counted(key, &deletions);
          ++creations;
          cache.insert(record);
        }
        std::string seen;
        record->getKey(&seen);
        EXPECT_EQ(key, seen);
        record->release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  cache.clear();
  // Every record made was deleted exactly once: by eviction, retirement or clear.
  EXPECT_EQ(creations.load(), deletions.load());
  EXPECT_EQ(nullptr, cache.lookup("a"));
}

}  // namespace
