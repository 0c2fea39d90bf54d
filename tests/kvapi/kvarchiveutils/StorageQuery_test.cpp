// Tests of the storage query, the search item and the result set: defaults, text forms and the
// wire forms the storage manager exchanges.
#include "kvapi/kvarchiveutils/StorageQuery.h"

#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "kvapi/kvarchiveutils/StorageSearchResultSet.h"

namespace {

using archive_test::readWire;
using archive_test::utc;
using archive_test::wireText;

// The defaults accept any name through "*", any frame rate from 0 to the largest int32_t, and any
// date: the open end is written as -1, the signed reading of an all-ones 64-bit value. Variables
// appear in name order, which a later test relies on to cut off the last one.
TEST(StorageQuery, DefaultMatchesEverythingOnTheWire) {
  const StorageQuery query;
  EXPECT_EQ(
      "StorageQuery_StorageQuery__AlarmName=\"*\", StorageQuery_StorageQuery__EndDate=-1, "
      "StorageQuery_StorageQuery__MaxFPS=2147483647, StorageQuery_StorageQuery__MinFPS=0, "
      "StorageQuery_StorageQuery__RequireAlarm=false, StorageQuery_StorageQuery__RequireProtected=false, "
      "StorageQuery_StorageQuery__SourceName=\"*\", StorageQuery_StorageQuery__StartDate=0, "
      "StorageQuery_StorageQuery__Type=0",
      wireText(query, "StorageQuery"));
}

TEST(StorageQuery, RoundTripsAndRefusesAMissingVariable) {
  StorageQuery query;
  query.setType(2);
  query.setSourceName("cam[0-9]*");
  query.setFPSRange(5, 30);
  query.setTimeSpan(utc(2006, 10, 3, 12), utc(2006, 10, 3, 13));
  query.setAlarmName("door");
  query.setRequireProtected(true);
  EXPECT_FALSE(query.RequireAlarm);  // setAlarmName leaves it alone

  // Comparing wire texts checks every variable the query sends without listing the fields one by
  // one.
  const std::string text = wireText(query, "StorageQuery");
  StorageQuery back;
  ASSERT_EQ("", readWire(text, "StorageQuery", back));
  EXPECT_EQ(wireText(back, "StorageQuery"), text);
  EXPECT_EQ(query.toString(), back.toString());

  // Type sorts last, so cutting the text at its leading comma removes exactly that variable and
  // leaves the rest well formed. The ASSERT guards substr, since npos would keep the whole text
  // and nothing would be missing.
  const size_t type = text.find(", StorageQuery_StorageQuery__Type=2");
  ASSERT_NE(std::string::npos, type);
  StorageQuery partial;
  EXPECT_NE("", readWire(text.substr(0, type), "StorageQuery", partial));
}

TEST(StorageQuery, TextForm) {
  StorageQuery query;
  query.setType(1);
  // A single rate sets both limits, hence the interval [25,25] in the text.
  query.setFPS(25);
  query.setTimeSpan(utc(2006, 10, 3, 12), utc(2006, 10, 3, 12, 15, 0, 500000));
  query.setRequireAlarm(true);
  EXPECT_EQ(
      "File Type: Video, Source Name: *, FPS Interval: [25,25], Search Interval: [10/03/2006 "
      "12:00:00.000000UTC,10/03/2006 12:15:00.500000UTC], Require Alarm: true, Alarm Name: *, Require Protect: "
      "false",
      query.toString());
  // Values on both sides of the named range, 4 and -1, must fall back to "Other" and not index
  // past a table.
  const struct {
    int32_t type;
    const char* name;
  } names[] = {{0, "Any"}, {1, "Video"}, {2, "Audio"}, {3, "MetaData"}, {4, "Other"}, {-1, "Other"}};
  for (const auto& c : names) EXPECT_STREQ(c.name, StorageQuery::typeName(c.type));
}

TEST(StorageSearchResultSet, ItemsTravelUnderTheTimeSpanPrefixWithTheirOwnDateNames) {
  StorageSearchResultSet set;
  set.push_back(new StorageSearchItem(TimeSpan(JTime(10), JTime(20)), "cam1", 25, 1));
  // An open end, JTime::kMax, must travel as EndDate=-1 and come back as UINT64_MAX.
  set.push_back(new StorageSearchItem(TimeSpan(JTime(30), JTime::kMax), "cam2", 5, 2));
  const std::string text = wireText(set, "StorageSearchResultSet");
  const std::string p = "StorageSearchResultSet_StorageSearchResultSet__";
  EXPECT_EQ(p + "TimeSpan_vec0__EndDate=20, " + p + "TimeSpan_vec0__FPS=25, " + p +
                "TimeSpan_vec0__SourceName=\"cam1\", " + p + "TimeSpan_vec0__StartDate=10, " + p +
                "TimeSpan_vec0__Type=1, " + p + "TimeSpan_vec1__EndDate=-1, " + p + "TimeSpan_vec1__FPS=5, " + p +
                "TimeSpan_vec1__SourceName=\"cam2\", " + p + "TimeSpan_vec1__StartDate=30, " + p +
                "TimeSpan_vec1__Type=2, " + p + "size=2",
            text);
  // The dates go out as StartDate and EndDate, so the member's own name must not appear as well.
  EXPECT_EQ(std::string::npos, text.find("m_startDate"));

  StorageSearchResultSet back;
  back.push_back(new StorageSearchItem());  // replaced by the reading
  ASSERT_EQ("", readWire(text, "StorageSearchResultSet", back));
  ASSERT_EQ(2u, back.size());
  EXPECT_EQ("cam2", back[1]->SourceName);
  EXPECT_EQ(UINT64_MAX, back[1]->m_endDate.value);
  EXPECT_EQ(text, wireText(back, "StorageSearchResultSet"));
}

TEST(StorageSearchResultSet, SizeBelowOneGivesAnEmptySetAndMissingItemsFail) {
  // A negative count must be treated like zero. The set starts with one item, so an empty result
  // proves that reading cleared it.
  for (const char* size : {"0", "-3"}) {
    StorageSearchResultSet set;
    set.push_back(new StorageSearchItem());
    EXPECT_EQ("", readWire(std::string("StorageSearchResultSet_r__size=") + size, "r", set));
    EXPECT_TRUE(set.empty()) << size;
  }
  // The count promises two items but no TimeSpan_vec0 variables follow, so the reading must report
  // an error.
  StorageSearchResultSet set;
  EXPECT_NE("", readWire("StorageSearchResultSet_r__size=2", "r", set));  // items absent: fails, nothing leaks
}

}  // namespace
