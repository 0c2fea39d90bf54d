// On-screen text lines: defaults, the empty OSD, text limits and comparison, the parameter form
// and the registry form.
#include "surveillance/KVService/KVMonitorManager/KVMMOsd.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WireForm.h"
#include "tests/support/registry_fixture.h"

namespace {

// Checks an on-screen text line as a value and in its two stored forms. Expected lists the seven
// properties in the order the KVMMOsd constructor takes them, and expectOsd compares them one by
// one. The parameter form is saved to a variable list, passed on as parameters and loaded back,
// and it needs all seven keys. The registry form needs just the text: position and transparency
// have fallbacks, and colours and size return to their defaults.
struct Expected {
  int32_t x, y;
  std::string text;
  uint32_t textColor, backColor, transparency, size;
};

// EXPECT and not ASSERT, so one run reports every property that differs. The text is compared by
// content because one side is a std::string.
void expectOsd(const Expected& e, const KVMMOsd& osd) {
  EXPECT_EQ(e.x, osd.x());
  EXPECT_EQ(e.y, osd.y());
  EXPECT_EQ(e.text, osd.text());
  EXPECT_EQ(e.textColor, osd.textColor());
  EXPECT_EQ(e.backColor, osd.backColor());
  EXPECT_EQ(e.transparency, osd.backTransparency());
  EXPECT_EQ(e.size, osd.textSize());
}

TEST(KVMMOsd, DefaultsOfTheTextConstructorAndTheEmptyOsd) {
  expectOsd({65536, 65539, "", 3, 6, 75, 18}, KVMMOsd::fromText(""));
  expectOsd({65536, 65539, "", 3, 6, 75, 18}, KVMMOsd::fromText(nullptr));
  expectOsd({65536, 65539, "Gate", 3, 6, 75, 18}, KVMMOsd::fromText("Gate"));
  // The empty OSD is not the default one: both positions are -1 and the transparency is 0 instead
  // of 75.
  expectOsd({-1, -1, "", 3, 6, 0, 18}, KVMMOsd::emptyOsd());

  EXPECT_TRUE(KVMMOsd::emptyOsd().isUnset());
  // One coordinate of -1 is enough to make the OSD unset. An empty text does not, as the last of
  // these cases shows.
  EXPECT_TRUE(KVMMOsd(-1, 65539, "a", 3, 6, 0, 18).isUnset());
  EXPECT_TRUE(KVMMOsd(65536, -1, "a", 3, 6, 0, 18).isUnset());
  EXPECT_FALSE(KVMMOsd(100, 65541, "", 3, 6, 0, 18).isUnset());

  KVMMOsd osd(1, 2, "x", 5, 6, 10, 30);
  osd.setDefaults();
  expectOsd({65536, 65539, "", 3, 6, 75, 18}, osd);
}

TEST(KVMMOsd, TextsAreCutTo255CharactersAndComparedWithoutCase) {
  const std::string longText(300, 'a');
  EXPECT_EQ(std::string(255, 'a'), KVMMOsd::fromText(longText.c_str()).text());

  KVMMOsd osd = KVMMOsd::fromText(std::string(250, 'b').c_str());
  // Of the ten characters appended to 250 just five fit under the limit of 255, so the text ends
  // in 01234.
  osd.appendText(KVMMOsd::fromText("0123456789"));
  EXPECT_EQ(std::string(250, 'b') + "01234", osd.text());
  KVMMOsd gate = KVMMOsd::fromText("Gate ");
  gate.appendText(KVMMOsd::fromText("%t"));
  EXPECT_STREQ("Gate %t", gate.text());

  // Case is ignored for ASCII letters alone. Other bytes must match exactly, so a9 against 89
  // makes the last pair different.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {{"Gate", "gATE", true},
               {"", "", true},
               {"Gate", "Gate2", false},
               {"Gate2", "Gate", false},
               {"\xc3\x89t\xc3\xa9", "\xc3\x89T\xc3\xa9", true},
               {"\xc3\xa9", "\xc3\x89", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.same, KVMMOsd::fromText(c.a).sameText(KVMMOsd::fromText(c.b)));
    EXPECT_EQ(!c.same, KVMMOsd::fromText(c.a).differentText(KVMMOsd::fromText(c.b)));
  }
}

TEST(KVMMOsd, SavesItsSevenKeysInOrderAndLoadsThemBack) {
  KVMMOsd osd(100, 65600, "Cam %s", 5, 2, 40, 24);
  VariableList list;
  // The number is appended to the key names, giving iX3, and -1 leaves them bare, as in iX. Saving
  // and loading must use the same number.
  ASSERT_TRUE(osd.save(list, 3));
  EXPECT_EQ((std::vector<std::string>{"iX3", "iY3", "szOsd3", "eTextColor3", "eBackColor3", "uBackTransparency3",
                                      "uTextSize3"}),
            chainNames(list));
  EXPECT_EQ("Cam %s", chainValue(list, "szOsd3"));
  EXPECT_EQ("65600", chainValue(list, "iY3"));

  JParams params;
  receive(list, params);
  // Starts from the defaults, which differ from the saved OSD in all seven properties, so a
  // property that load() skipped would show.
  KVMMOsd loaded = KVMMOsd::fromText("");
  ASSERT_TRUE(loaded.load(params, 3));
  expectOsd({100, 65600, "Cam %s", 5, 2, 40, 24}, loaded);

  // Unset positions travel as -1.
  VariableList unset;
  KVMMOsd empty(KVMMOsd::emptyOsd());
  ASSERT_TRUE(empty.save(unset, -1));
  EXPECT_EQ(-1, unset.at(0).integerValue());
  EXPECT_EQ("", chainValue(unset, "szOsd"));
}

TEST(KVMMOsd, EveryKeyIsRequired) {
  const char* const keys[] = {"iX", "iY", "szOsd", "eTextColor", "eBackColor", "uBackTransparency", "uTextSize"};
  for (const char* missing : keys) {
    SCOPED_TRACE(missing);
    JParams params;
    // The text 7 can be read both as a number and as a text, so the missing key is the one reason
    // for the load to fail.
    for (const char* key : keys)
      if (std::string(key) != missing) params.setString(key, "7");
    KVMMOsd osd = KVMMOsd::fromText("kept");
    EXPECT_FALSE(osd.load(params, -1));
  }
}

TEST(KVMMOsd, CopiesHaveTheirOwnDescriptorsAndAssignmentKeepsThem) {
  KVMMOsd original(10, 20, "one", 1, 2, 3, 4);
  KVMMOsd copy(original);
  // If the copy's descriptors still pointed at the original's members, saving the copy would now
  // give 11 and two instead of 10 and one.
  original = KVMMOsd(11, 21, "two", 1, 2, 3, 4);
  VariableList list;
  ASSERT_TRUE(copy.save(list, -1));
  EXPECT_EQ("10", chainValue(list, "iX"));
  EXPECT_EQ("one", chainValue(list, "szOsd"));
  VariableList assigned;
  // The temporary assigned above is already destroyed. The original must therefore save through
  // descriptors of its own members and not through ones taken over from the temporary.
  ASSERT_TRUE(original.save(assigned, -1));
  EXPECT_EQ("11", chainValue(assigned, "iX"));
  EXPECT_EQ("two", chainValue(assigned, "szOsd"));
}

constexpr const char* kOsdKey = "SOFTWARE\\Korvane\\MonitorManager\\Osd";

class KVMMOsdRegistryTest : public RegistryTest {
 protected:
  // An empty optional or a null text leaves that value out. Values already under the key are not
  // removed here, so a test that writes repeatedly deletes the key first.
  static void writeOsd(std::optional<uint32_t> position, std::optional<uint32_t> transparency, const char* text) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, kOsdKey, KEY_ALL_ACCESS);
    if (position) key.setDWORD("OsdPosition", *position);
    if (transparency) key.setDWORD("OsdTransparency", *transparency);
    if (text != nullptr) key.setString("OsdText", text);
  }
  size_t catches() const { return capture->linesContaining("Exception CATCH").size(); }

  // Lives as long as the test, so catches() counts over the whole test and not since the last
  // load.
  ScopedLogCapture capture{0xFFFFFFFFu, "%m %c"};
};

// Positions 1 to 9 run row by row through three columns: x is 65536 + (p - 1) % 3 and y is 65539 +
// (p - 1) / 3. Position 6 gives 65538 and 65540. A missing position or one outside 1 to 9 gives
// the first cell.
TEST_F(KVMMOsdRegistryTest, PositionPicksACellOfTheGrid) {
  const struct {
    std::optional<uint32_t> position;
    int32_t x, y;
  } cases[] = {{1, 65536, 65539},           {2, 65537, 65539}, {3, 65538, 65539},  {4, 65536, 65540},
               {5, 65537, 65540},           {6, 65538, 65540}, {7, 65536, 65541},  {8, 65537, 65541},
               {9, 65538, 65541},           {0, 65536, 65539}, {10, 65536, 65539}, {0xFFFFFFFFu, 65536, 65539},
               {std::nullopt, 65536, 65539}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position ? std::to_string(*c.position) : "missing");
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, kOsdKey);
    writeOsd(c.position, 30, "Gate %s");
    // The old values differ from the expected ones, so the check also shows that loading puts
    // colours and size back to 3, 6 and 18.
    KVMMOsd osd(1, 2, "old", 5, 5, 0, 40);
    ASSERT_TRUE(osd.loadFromRegistry(kOsdKey));
    expectOsd({c.x, c.y, "Gate %s", 3, 6, 30, 18}, osd);
  }
}

TEST_F(KVMMOsdRegistryTest, MissingValuesFallBackAndAreLogged) {
  writeOsd(std::nullopt, std::nullopt, "Gate");
  KVMMOsd osd = KVMMOsd::fromText("");
  ASSERT_TRUE(osd.loadFromRegistry(kOsdKey));
  expectOsd({65536, 65539, "Gate", 3, 6, 75, 18}, osd);
  // One logged exception for the position and one for the transparency; neither makes the load
  // fail.
  EXPECT_EQ(2u, catches());
}

TEST_F(KVMMOsdRegistryTest, WithoutTheTextOrTheKeyTheLoadFails) {
  KVMMOsd osd = KVMMOsd::fromText("old");
  EXPECT_FALSE(osd.loadFromRegistry(kOsdKey));
  EXPECT_STREQ("old", osd.text());  // the key could not be opened: nothing changed
  EXPECT_EQ(0u, catches());

  // Position and transparency are present, so the single exception logged comes from the missing
  // text, which has no fallback.
  writeOsd(5, 10, nullptr);
  EXPECT_FALSE(osd.loadFromRegistry(kOsdKey));
  EXPECT_EQ(1u, catches());
}

TEST_F(KVMMOsdRegistryTest, ALongTextIsCut) {
  // A text over the limit is shortened from 400 to 255 characters and the load still succeeds.
  writeOsd(9, 0, std::string(400, 'z').c_str());
  KVMMOsd osd = KVMMOsd::fromText("");
  ASSERT_TRUE(osd.loadFromRegistry(kOsdKey));
  EXPECT_EQ(std::string(255, 'z'), osd.text());
}

}  // namespace
