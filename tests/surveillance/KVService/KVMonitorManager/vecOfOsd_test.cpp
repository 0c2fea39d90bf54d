// Lists of on-screen text lines: replacing by position, comparison, and the parameter form with
// and without an index, complete and damaged.
#include "surveillance/KVService/KVMonitorManager/vecOfOsd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WireForm.h"

namespace {

// Checks a list of on-screen texts as a container and as a set of named parameters. Saving writes
// a size key and then seven fields per entry, with names built from the list index and the entry
// number; loading reads the same names back and replaces the old entries. These two entries serve
// most tests: they differ in position, colours, transparency and size, so a mixed-up field shows.
// The damage tests separate a missing size key, which leaves the list as it was, from a broken
// entry, which empties it.
vecOfOsd twoEntries() {
  vecOfOsd list;
  list.add(KVMMOsd(65536, 65539, "Gate %s", 3, 6, 75, 18));
  list.add(KVMMOsd(100, 65541, "%d %t", 5, 6, 0, 24));
  return list;
}

TEST(vecOfOsd, AddOrReplaceKeepsOneEntryPerPosition) {
  vecOfOsd list;
  list.add(KVMMOsd(65536, 65541, "a", 3, 6, 75, 18));
  list.add(KVMMOsd(65537, 65541, "b", 3, 6, 75, 18));
  list.add(KVMMOsd(65536, 65541, "c", 3, 6, 75, 18));
  // Removes both entries at this position, "a" and "c", and appends the new one. From a, b, c the
  // list becomes b, new.
  list.addOrReplace(KVMMOsd(65536, 65541, "new", 3, 6, 75, 18));
  ASSERT_EQ(2u, list.size());
  EXPECT_STREQ("b", list.at(0).text());
  EXPECT_STREQ("new", list.at(1).text());
  // The same x with another y is another position, so nothing is replaced and the list grows to
  // three.
  list.addOrReplace(KVMMOsd(65536, 65539, "other", 3, 6, 75, 18));
  EXPECT_EQ(3u, list.size());
  list.clear();
  EXPECT_TRUE(list.isEmpty());
}

TEST(vecOfOsd, EqualsComparesTextsInOrderOnly) {
  vecOfOsd a = twoEntries(), b;
  b.add(KVMMOsd(1, 2, "GATE %S", 1, 1, 1, 1));
  b.add(KVMMOsd(3, 4, "%D %T", 1, 1, 1, 1));
  // Letter case, position, colours and sizes all differ here; the lists are equal because their
  // texts match in order when case is ignored.
  EXPECT_TRUE(a.equals(b));
  vecOfOsd reversed;
  reversed.assign(std::vector<KVMMOsd>{b.at(1), b.at(0)});
  EXPECT_FALSE(a.equals(reversed));
  vecOfOsd shorter;
  shorter.assign(std::vector<KVMMOsd>{b.at(0)});
  EXPECT_FALSE(a.equals(shorter));
  EXPECT_TRUE(vecOfOsd().equals(vecOfOsd()));
  vecOfOsd copy;
  copy.assign(a);
  EXPECT_TRUE(copy.equals(a));
  EXPECT_EQ(2u, copy.items().size());
}

TEST(vecOfOsd, KeysWithAnIndexAndWithout) {
  const char* const fields[] = {"iX", "iY", "szOsd", "eTextColor", "eBackColor", "uBackTransparency", "uTextSize"};
  const struct {
    int32_t index;
    std::string size;
    std::string entry;  // the entry prefix, %d standing for the entry number
  } cases[] = {
      {2, "vecofosd_size2", "vecofosd2at"}, {-1, "vecofosd_size", "vecofosdat"}, {0, "vecofosd_size0", "vecofosd0at"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // One size key and two entries of seven fields make 15 names, and the comparison checks their
    // order too. Index -1 leaves the number out of the names, while 0 is written like any other
    // index.
    std::vector<std::string> expected{c.size};
    for (int i = 0; i < 2; ++i)
      for (const char* field : fields) expected.push_back(c.entry + std::to_string(i) + "_" + field);
    vecOfOsd list = twoEntries();
    for (int pass = 0; pass < 2; ++pass) {  // a second save names the keys the same way
      VariableList out;
      ASSERT_TRUE(list.save(out, c.index));
      EXPECT_EQ(expected, chainNames(out));
      EXPECT_EQ("2", chainValue(out, c.size));
      EXPECT_EQ("%d %t", chainValue(out, c.entry + "1_szOsd"));
    }
  }
}

TEST(vecOfOsd, LoadsBackWhatItSaved) {
  VariableList out;
  vecOfOsd saved = twoEntries();
  ASSERT_TRUE(saved.save(out, 7));
  JParams params;
  receive(out, params);
  vecOfOsd loaded;
  // An entry already in the list, to show that load replaces the contents and does not append.
  loaded.add(KVMMOsd::fromText("replaced"));
  ASSERT_TRUE(loaded.load(params, 7));
  ASSERT_EQ(2u, loaded.size());
  EXPECT_TRUE(loaded.equals(saved));
  EXPECT_EQ(100, loaded.at(1).x());
  EXPECT_EQ(65541, loaded.at(1).y());
  EXPECT_EQ(5u, loaded.at(1).textColor());
  EXPECT_EQ(0u, loaded.at(1).backTransparency());
  EXPECT_EQ(24u, loaded.at(1).textSize());
  // Loaded entries save again under fresh keys, and alone under their own.
  VariableList again;
  ASSERT_TRUE(loaded.save(again, -1));
  EXPECT_EQ("Gate %s", chainValue(again, "vecofosdat0_szOsd"));
  VariableList alone;
  // An entry saved alone puts the index behind the field name, as in szOsd5, without the list
  // prefix.
  ASSERT_TRUE(loaded.at(0).save(alone, 5));
  EXPECT_EQ("Gate %s", chainValue(alone, "szOsd5"));

  VariableList empty;
  ASSERT_TRUE(vecOfOsd().save(empty, -1));
  // An empty list still writes its size key. Without it, load could not tell an empty list from a
  // missing one and would fail.
  EXPECT_EQ(std::vector<std::string>{"vecofosd_size"}, chainNames(empty));
  JParams none;
  receive(empty, none);
  ASSERT_TRUE(loaded.load(none, -1));
  EXPECT_TRUE(loaded.isEmpty());
}

TEST(vecOfOsd, DamagedParameters) {
  VariableList out;
  ASSERT_TRUE(twoEntries().save(out, -1));
  {
    JParams params;
    receive(out, params);
    JParams damaged;
    for (const std::string& name : params.getNames())
      if (name != "vecofosdat1_szOsd") damaged.add(new JVariant(*params.find(name, true)));
    vecOfOsd list = twoEntries();
    EXPECT_FALSE(list.load(damaged, -1));
    EXPECT_TRUE(list.isEmpty());
  }
  {
    JParams params;
    params.setInt64("vecofosd_size2", 1);  // another index
    vecOfOsd list = twoEntries();
    EXPECT_FALSE(list.load(params, -1));
    // With no size key for the requested index, load gives up before touching the list, so the two
    // old entries stay.
    EXPECT_EQ(2u, list.size());
  }
  {
    JParams params;
    // A negative count is taken as an empty list: the load succeeds and clears the entries.
    params.setInt64("vecofosd_size", -3);
    vecOfOsd list = twoEntries();
    EXPECT_TRUE(list.load(params, -1));
    EXPECT_TRUE(list.isEmpty());
  }
  {
    // A count far beyond the parameters given fails without building the entries.
    JParams params;
    receive(out, params);
    params.setInt64("vecofosd_size", 2000000000);
    vecOfOsd list = twoEntries();
    EXPECT_FALSE(list.load(params, -1));
    EXPECT_TRUE(list.isEmpty());
  }
  {
    // More entries than given: the third entry's keys are missing.
    JParams params;
    receive(out, params);
    params.setInt64("vecofosd_size", 3);
    // Seven fillers equal the number of keys the third entry would need. A check that merely
    // compares the count with the number of parameters is satisfied, so the failure has to come
    // from looking up the missing keys.
    for (int i = 0; i < 7; ++i) params.setInt64("filler" + std::to_string(i), 0);
    vecOfOsd list = twoEntries();
    EXPECT_FALSE(list.load(params, -1));
    EXPECT_TRUE(list.isEmpty());
  }
}

}  // namespace
