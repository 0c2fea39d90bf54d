// Tests of the key tables: keys set aside are never handed out.
#include "platform/kernel/keytable_internal.h"

#include <gtest/gtest.h>

namespace {

using kvkernel::KeyTable;

TEST(KeyTable, SkipsTheExcludedKeys) {
  // Keys rise from 4 in steps of 4. The pair excludes a whole range, so 12, 16 and 20 are passed
  // over and 24 follows 8.
  KeyTable<int> table(4, 4, 40, 100, {12, 22});
  EXPECT_EQ(4u, table.insert(1));
  EXPECT_EQ(8u, table.insert(2));
  EXPECT_EQ(24u, table.insert(3));
  EXPECT_EQ(nullptr, table.find(12));
}

TEST(KeyTable, WrapsPastTheExcludedKeys) {
  KeyTable<int> table(4, 4, 20, 100, {4, 4});
  EXPECT_EQ(8u, table.insert(1));
  EXPECT_EQ(12u, table.insert(2));
  EXPECT_EQ(16u, table.insert(3));
  ASSERT_TRUE(table.remove(8).has_value());
  // 20 is not handed out, so the search restarts at 4, skips it and takes the freed 8.
  EXPECT_EQ(8u, table.insert(4)) << "after the wrap the excluded first key is passed over";
}

}  // namespace
