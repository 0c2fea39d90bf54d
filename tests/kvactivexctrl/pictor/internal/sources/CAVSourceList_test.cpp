// The source list: newest-first order, ids, neighbours with wrap-around, caseless URL lookup,
// unlinking and deletion of the entries it owns.
#include "kvactivexctrl/pictor/internal/sources/CAVSourceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "tests/kvactivexctrl/pictor/internal/sources/SourcePartFakes.h"

namespace {

using sourcetest::FakeVideo;
using sourcetest::PartLog;
using sourcetest::Script;

// The list is declared last and so destroyed first: entries it still holds can report their
// teardown to a log and script that are still alive.
class CAVSourceListTest : public ::testing::Test {
 protected:
  // Pushes a video entry for `url`; returns it.
  CAVSource* add(const char* url) {
    // The list takes over the entry, and the entry takes over its video part, so a test deletes
    // only what it has unlinked from the list again.
    return list.push(new CAVSource(nullptr, new FakeVideo(url, KV_SC_NETWORK, &log, &script)));
  }

  PartLog log;
  Script script;
  CAVSourceList list;
};

TEST_F(CAVSourceListTest, PushGivesDistinctIdsAndKeepsNewestFirst) {
  CAVSource* a = add("udp://a:1");
  CAVSource* b = add("udp://b:1");
  CAVSource* c = add("udp://c:1");
  EXPECT_NE(-1, a->id);
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(b->id, c->id);
  // The vector starts with a stray 42 to show that collecting replaces the old contents: the
  // result must be exactly the three ids, newest first.
  std::vector<LONG> ids{42};
  EXPECT_EQ(3, list.collectIds(ids));
  EXPECT_EQ((std::vector<LONG>{c->id, b->id, a->id}), ids);
  EXPECT_EQ(c, list.head());
  EXPECT_EQ(b, list.find(b->id));
  // An entry outside a list has the id -1, so looking that up must find nothing.
  EXPECT_EQ(nullptr, list.find(-1));
  EXPECT_EQ(3, list.count());
  EXPECT_EQ(3, list.pushedCount());
}

TEST_F(CAVSourceListTest, NeighboursWrapAround) {
  CAVSource* a = add("udp://a:1");
  CAVSource* b = add("udp://b:1");
  CAVSource* c = add("udp://c:1");  // list order c, b, a
  // With the order c, b, a, the entry before the head c is the tail a, and the entry after the
  // tail a is the head c.
  const struct {
    CAVSource* from;
    CAVSource* before;
    CAVSource* after;
  } cases[] = {{c, a, b}, {b, c, a}, {a, b, c}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.from->videoPart->getUrl());
    CAVSource* found = nullptr;
    ASSERT_TRUE(list.neighbourBefore(k.from->id, &found));
    EXPECT_EQ(k.before, found);
    ASSERT_TRUE(list.neighbourAfter(k.from->id, &found));
    EXPECT_EQ(k.after, found);
  }
  // A failed lookup returns false and must leave the caller's pointer as it was, which the null
  // check after both calls proves.
  CAVSource* untouched = nullptr;
  EXPECT_FALSE(list.neighbourBefore(-1, &untouched));
  EXPECT_FALSE(list.neighbourAfter(12345, &untouched));
  EXPECT_EQ(nullptr, untouched);
}

TEST_F(CAVSourceListTest, SingleEntryIsItsOwnNeighbour) {
  CAVSource* only = add("udp://a:1");
  CAVSource* found = nullptr;
  ASSERT_TRUE(list.neighbourBefore(only->id, &found));
  EXPECT_EQ(only, found);
  // Cleared so that the second answer can't be left over from the first call.
  found = nullptr;
  ASSERT_TRUE(list.neighbourAfter(only->id, &found));
  EXPECT_EQ(only, found);
}

TEST_F(CAVSourceListTest, FindsUrlsWithoutRegardToCaseAndTakesThem) {
  add("udp://a:1");
  CAVSource* b = add("UDP://Server:4000");
  add("udp://c:1");
  EXPECT_EQ(b, list.findByUrl("udp://server:4000"));
  EXPECT_EQ(nullptr, list.findByUrl("udp://server:4001"));
  // Taking unlinks the entry without deleting it, so the test owns it from here and deletes it at
  // the end.
  EXPECT_EQ(b, list.takeByUrl("udp://SERVER:4000"));
  EXPECT_EQ(nullptr, list.findByUrl("udp://server:4000"));
  EXPECT_EQ(2, list.count());
  delete b;
}

TEST_F(CAVSourceListTest, RemoveUnlinksAnywhereAndClearDeletesEverything) {
  CAVSource* a = add("udp://a:1");
  CAVSource* b = add("udp://b:1");
  CAVSource* c = add("udp://c:1");
  EXPECT_EQ(b, list.remove(b->id));  // middle
  // The entry is already unlinked but not yet deleted, so its id can still be read; a second
  // removal finds nothing and returns null.
  EXPECT_EQ(nullptr, list.remove(b->id));
  delete b;
  EXPECT_EQ(c, list.remove(c->id));  // head
  delete c;
  std::vector<LONG> ids;
  EXPECT_EQ(1, list.collectIds(ids));
  EXPECT_EQ(a->id, ids[0]);
  list.clear();
  EXPECT_EQ(0, list.count());
  EXPECT_EQ(0, list.pushedCount());
  EXPECT_EQ(nullptr, list.head());
  // Adding a bool counts the matches. The test itself deleted b and c and clearing the list
  // deleted a, which makes three.
  int deleted = 0;
  for (const std::string& e : log.all()) deleted += e == "delete video";
  EXPECT_EQ(3, deleted);
}

}  // namespace
