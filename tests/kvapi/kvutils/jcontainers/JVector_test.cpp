/*
 * Follows size and capacity of a vector of pointers while at() grows it, removeAt() shrinks it and
 * clear() resets it. Using an index at or beyond the size is itself the way to add an entry, so
 * even a read there changes the vector.
 */
#include "kvapi/kvutils/jcontainers/JVector.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/LogCapture.h"

namespace {

// Only the addresses are used, as entries that are easy to tell apart; the vector does not own
// them.
int items[64];

TEST(JVector, GrowsToIndexPlus16) {
  JVector<int> v;
  EXPECT_EQ(0, v.size());
  EXPECT_EQ(16, v.capacity());
  v.at(0) = &items[0];
  EXPECT_EQ(1, v.size());
  EXPECT_EQ(16, v.capacity());
  v.at(20) = &items[20];
  // Index 20 is beyond the 16 slots, so the capacity becomes 20 + 16 and the size 20 + 1.
  EXPECT_EQ(21, v.size());
  EXPECT_EQ(36, v.capacity());
  EXPECT_EQ(&items[0], v.at(0));
  EXPECT_EQ(&items[20], v.at(20));
  EXPECT_EQ(21, v.size());  // reading within the size changes nothing
}

TEST(JVector, AppendingGrowsBy16WhenFullAndKeepsEntries) {
  JVector<int> v;
  for (int i = 0; i < 40; ++i) {
    v.at(v.size()) = &items[i];
    EXPECT_EQ(16 * (i / 16 + 1), v.capacity()) << i;
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(&items[i], v.at(i)) << i;
}

TEST(JVector, RemoveAtMovesEntriesDownAndShrinks) {
  // Storage is cut once 16 slots are spare. 17 entries in 32 slots leave 16 used and 16 spare
  // after a removal, so the capacity drops to 16; 20 entries leave 13 spare, and it stays at 32.
  const struct {
    int entries;
    int capacityBefore;
    int removed;
    int capacityAfter;
  } cases[] = {
      {17, 32, 0, 16},  // 16 spare entries: cut to the size
      {20, 32, 5, 32},
      {17, 32, 16, 16},
      {1, 16, 0, 0},  // the storage is released
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, remove " << c.removed);
    JVector<int> v;
    for (int i = 0; i < c.entries; ++i) v.at(i) = &items[i];
    ASSERT_EQ(c.capacityBefore, v.capacity());
    v.removeAt(c.removed);
    EXPECT_EQ(c.entries - 1, v.size());
    EXPECT_EQ(c.capacityAfter, v.capacity());
    // Entries from the removed index on come from one place higher.
    for (int i = 0; i < v.size(); ++i) EXPECT_EQ(&items[i < c.removed ? i : i + 1], v.at(i)) << i;
  }
}

TEST(JVector, GrowsAgainAfterReleaseAndClear) {
  JVector<int> v;
  v.at(0) = &items[0];
  v.removeAt(0);
  EXPECT_EQ(0, v.capacity());
  v.at(0) = &items[1];
  EXPECT_EQ(1, v.size());
  EXPECT_EQ(16, v.capacity());

  v.at(40) = &items[2];
  v.clear();
  EXPECT_EQ(0, v.size());
  // clear returns to the starting capacity, while removing the last entry leaves none.
  EXPECT_EQ(16, v.capacity());
  v.at(3) = &items[3];
  EXPECT_EQ(4, v.size());
  EXPECT_EQ(&items[3], v.at(3));
}

TEST(JVector, FailedGrowthLeavesTheVectorAsItWas) {
  ScopedLogCapture capture;
  JVector<int> v;
  v.at(0) = &items[0];
  // INT32_MAX - 15 + 16 is one more than an int can hold. The call still returns a usable
  // reference, but to a slot outside the vector.
  int*& lost = v.at(INT32_MAX - 15);  // index + 16 entries cannot be counted
  EXPECT_EQ(nullptr, lost);
  lost = &items[1];
  EXPECT_EQ(1, v.size());
  EXPECT_EQ(16, v.capacity());
  EXPECT_EQ(&items[0], v.at(0));
  EXPECT_EQ(nullptr, v.at(INT32_MAX - 15));  // a write to the spare slot is not kept
  // One message for each of the two failed calls.
  EXPECT_EQ(2u, capture->linesContaining("JVector[]").size());
}

}  // namespace
