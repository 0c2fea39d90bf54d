// Metadata record: copies carry every field into storage of their own; reset keeps the block.
#include "kvapi/metadata/MetaRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(MetaRecord, ResetAndCopy) {
  MetaRecord record;
  record.m_values[0] = 5;
  record.m_values[11] = 9;
  record.m_bytes[2] = 1;
  record.m_lists[1].push_back(42);
  ASSERT_NE(nullptr, record.m_block);
  record.m_block[99] = 7;
  MetaRecord copy(record);
  EXPECT_EQ(5, copy.m_values[0]);
  EXPECT_EQ(42, copy.m_lists[1].at(0));
  EXPECT_EQ(7, copy.m_block[99]);
  EXPECT_NE(record.m_block, copy.m_block);
  record.reset();
  EXPECT_EQ(0, record.m_values[0]);
  EXPECT_EQ(3, record.m_values[11]);
  EXPECT_EQ(0, record.m_bytes[2]);
  EXPECT_TRUE(record.m_lists[1].empty());
  EXPECT_EQ(7, record.m_block[99]);
}

}  // namespace
