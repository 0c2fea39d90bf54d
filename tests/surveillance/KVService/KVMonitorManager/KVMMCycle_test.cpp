// Cycle sources and cycles: times, comparisons, the parameter form of loadCycle and the registry
// form of named cycles.
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kvapi/kvstream/core/LinkNotifier.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WireForm.h"
#include "tests/support/registry_fixture.h"
#include "tests/surveillance/KVService/KVMonitorManager/SoftSource.h"

namespace {

constexpr uint32_t kNoLimit = KVMMSource::kNoLimit;

// Protocol and timeout are the same for each caller, so two descriptions made here differ only in
// host and port. With host "cam" and port 1 the source is named "cam_1".
SharedCam::CameraDesc networkDesc(const char* host, int32_t port) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kNetwork);
  desc.setHost(host);
  desc.setPort(port);
  desc.setProto(1);
  desc.setTimeout(10000);
  return desc;
}

SharedCam::CameraDesc boardDesc(int32_t channel) {
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kLocal);
  desc.setBoard(channel);
  desc.setVideoFormat(4614);
  return desc;
}

// Makes a source that refers to a camera by number only; the switching time and the threshold are
// 0.
KVMMSource fromId(int32_t id, uint32_t displayMs) {
  KVMMSource source;
  source.setFromId(id, displayMs, 0, 0);
  return source;
}

// Returns the parameter names that save() writes, in the order written. The index -1 saves the
// cycle as a whole, so its own keys carry no number suffix.
std::vector<std::string> savedNames(KVMMCycle& cycle) {
  VariableList list;
  cycle.save(list, -1);
  return chainNames(list);
}

TEST(KVMMSource, SwitchingTimeIsKeptOnlyWithinTheDwellTime) {
  // The limit is inclusive: a switching time of 1000 within a display time of 1000 is kept, while
  // 2000 is dropped to 0 and not cut to 1000. Without a display limit the 2000 stays.
  const struct {
    uint32_t display, switching, expected;
  } cases[] = {{1000, 2000, 0}, {kNoLimit, 2000, 2000}, {1000, 1000, 1000}, {1000, 300, 300}};
  for (const auto& c : cases) {
    KVMMSource source;
    source.setFromId(7, c.display, c.switching, 0);
    EXPECT_EQ(c.expected, source.getSwitchingMs()) << c.display << " " << c.switching;
    // The same object is filled a second time, so this also shows that setFromDesc() applies the
    // rule of setFromId() and replaces the threshold of 0 by 3.
    source.setFromDesc(networkDesc("cam", 1), c.display, c.switching, 3);
    EXPECT_EQ(c.expected, source.getSwitchingMs());
    EXPECT_EQ(3, source.getThreshold());
  }
}

TEST(KVMMSource, EmptinessEqualityAndCopies) {
  KVMMSource empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(kNoLimit, empty.getDisplayMs());
  EXPECT_FALSE(fromId(7, 1000).isEmpty());

  vecOfOsd texts;
  texts.add(KVMMOsd::fromText("Gate"));
  KVMMSource a(networkDesc("cam", 1), 5000, 100, texts);
  // Differs from `a` in the case of the host name and in the switching time (0 against 100) as
  // well as in the texts, and still counts as equal. The display time does count, as the change to
  // 4000 below shows.
  KVMMSource b(networkDesc("CAM", 1), 5000, 0, vecOfOsd());
  EXPECT_TRUE(a.equals(b));  // texts, name and id are not compared
  b.setDisplayMs(4000);
  EXPECT_FALSE(a.equals(b));

  // equals() would not notice a lost text, switching time or name, so these are checked one by one
  // on the copy.
  KVMMSource copy(a);
  EXPECT_TRUE(copy.equals(a));
  EXPECT_EQ(1u, copy.osdCount());
  EXPECT_EQ(100u, copy.getSwitchingMs());
  EXPECT_STREQ("cam_1", copy.getName());

  a.clear();
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(0u, a.osdCount());
}

TEST(KVMMSource, SavedByIdOrByDescription) {
  VariableList list;
  // A source without a display limit writes no "displayms" key; the reader takes the missing key
  // as no limit. The threshold is written even when it is 0.
  KVMMSource registered = fromId(7, kNoLimit);
  registered.save(list, 2);
  EXPECT_EQ((std::vector<std::string>{"id2", "threshold2"}), chainNames(list));

  VariableList described;
  vecOfOsd texts;
  texts.add(KVMMOsd::fromText("Gate"));
  KVMMSource source(networkDesc("cam7", 8000), 9000, 0, texts);
  source.save(described, 0);
  // A source with a description writes its camera fields instead of "id". Texts are numbered
  // twice: "vecofosd0at0_" is text 0 of source 0. The switching time has no key, so it does not
  // travel with the source.
  EXPECT_EQ((std::vector<std::string>{"type0", "host0", "proto0", "port0", "timeout0", "displayms0", "vecofosd_size0",
                                      "vecofosd0at0_iX", "vecofosd0at0_iY", "vecofosd0at0_szOsd",
                                      "vecofosd0at0_eTextColor", "vecofosd0at0_eBackColor",
                                      "vecofosd0at0_uBackTransparency", "vecofosd0at0_uTextSize", "threshold0"}),
            chainNames(described));

  JParams params;
  receive(described, params);
  KVMMSource back;
  // The index must be the one used for saving, because it is the suffix of each key looked up.
  ASSERT_TRUE(back.load(params, 0));
  EXPECT_TRUE(back.equals(source));
  EXPECT_STREQ("cam7_8000", back.getName());
  ASSERT_EQ(1u, back.osdCount());
  EXPECT_STREQ("Gate", back.osds().at(0).text());
}

TEST(KVMMSource, ReceivedTimesAndKeys) {
  JParams params;
  // Both an id and description keys are present for index 4. The id wins.
  params.setInt64("id4", 3);
  params.setInt64("type4", 1);
  params.setString("host4", "cam");
  params.setInt64("displayms4", 0);
  KVMMSource byId;
  ASSERT_TRUE(byId.load(params, 4));
  EXPECT_EQ(3, byId.getId());
  EXPECT_TRUE(byId.description().type() == -1);  // the description keys are not read
  // A received display time of 0 is raised to 1000 ms.
  EXPECT_EQ(1000u, byId.getDisplayMs());
  EXPECT_EQ(0u, byId.getSwitchingMs());

  JParams noTime;
  noTime.setInt64("id0", 3);
  KVMMSource withSwitch;
  // The parameters hold no display time, so load() leaves the unlimited display time and the 500
  // ms of switching as they were set here.
  withSwitch.setFromId(1, kNoLimit, 500, 0);
  ASSERT_TRUE(withSwitch.load(noTime, 0));
  EXPECT_EQ(kNoLimit, withSwitch.getDisplayMs());
  EXPECT_EQ(500u, withSwitch.getSwitchingMs());

  JParams longer;
  longer.setInt64("id0", 3);
  longer.setInt64("displayms0", 8000);
  KVMMSource kept;
  ASSERT_TRUE(kept.load(longer, 0));
  EXPECT_EQ(0u, kept.getSwitchingMs());
  // A switching time that is too long for a received display time is handled differently than in
  // the setters: 9000 does not fit into 8000 and becomes 800, a tenth of the display time, where
  // setFromId() would give 0. A switching time of 0 stays 0, as `kept` shows.
  withSwitch.setFromId(1, kNoLimit, 9000, 0);
  ASSERT_TRUE(withSwitch.load(longer, 0));
  EXPECT_EQ(800u, withSwitch.getSwitchingMs());

  JParams nothing;
  // Only index 1 is filled, so loading index 0 finds no source and fails.
  nothing.setInt64("id1", 3);
  EXPECT_FALSE(KVMMSource().load(nothing, 0));
}

// Item 0 has a main source given by id and a backup given by description; item 1 has a main source
// only. Display times are 10000 and 5000 ms. Several tests below count on these values.
KVMMCycle twoItemCycle() {
  KVMMCycle cycle("custom", 5, kNoLimit, false);
  KVMMSource backup(networkDesc("cam7", 8000), kNoLimit, 0, vecOfOsd());
  cycle.addItem(fromId(7, 10000), backup, KVMMSource());
  cycle.addItem(fromId(9, 5000), KVMMSource(), KVMMSource());
  return cycle;
}

TEST(KVMMCycle, NoCycleConstant) {
  const KVMMCycle& none = KVMMCycle::noCycle();
  EXPECT_TRUE(none.isNoCycle());
  EXPECT_EQ(0xFFFFFFFFu, none.getPriority());
  EXPECT_EQ(kNoLimit, none.getRemainingMs());
  EXPECT_EQ(kNoLimit, none.getTotalMs());
  EXPECT_FALSE(none.getNoAutoSwitch());
  // A cycle is the "no cycle" when it is named "custom", in whatever case, and has no items.
  // Priority and remaining time play no part: the named but empty "lobby" and the "custom" cycle
  // with two items are both real cycles.
  EXPECT_TRUE(KVMMCycle("CUSTOM", 1, 0, false).isNoCycle());
  EXPECT_FALSE(twoItemCycle().isNoCycle());
  EXPECT_FALSE(KVMMCycle("lobby", 1, 0, false).isNoCycle());
}

TEST(KVMMCycle, ItemsTotalsAndComparisons) {
  KVMMCycle cycle = twoItemCycle();
  ASSERT_EQ(2u, cycle.itemCount());
  // An item starts on its main source with that source's full display time left.
  EXPECT_EQ(10000u, cycle.item(0).remainingMs);
  EXPECT_EQ(KVMMCycle::cycleSource::Current::kMain, cycle.item(0).current);
  EXPECT_TRUE(cycle.item(0).fallback.isEmpty());

  std::vector<KVMMCycle::cycleSource> list = {cycle.item(0), cycle.item(1)};
  // The total is the sum of the main sources' display times, 10000 + 5000, while the remaining
  // time is the 100 passed in. The result equals `cycle` although name, priority, remaining time
  // and automatic switching differ, so equals() goes by the items.
  KVMMCycle built = KVMMCycle::fromMode(KVMMCycle::kOverlap, "lobby", 3, 100, true, list);
  EXPECT_EQ(15000u, built.getTotalMs());
  EXPECT_EQ(100u, built.getRemainingMs());
  EXPECT_EQ(2, built.getMode());
  EXPECT_TRUE(built.equals(cycle));

  KVMMCycle copy(built);
  EXPECT_STREQ("lobby", copy.getName());
  EXPECT_EQ(nullptr, copy.currentItem());
  // Texts count for equals() of a cycle but not for sameSources(), whereas the display time
  // changed below counts for both. As `built` does not follow these changes, the copy has items of
  // its own.
  copy.item(1).main.addOsd(KVMMOsd::fromText("Hall"));
  EXPECT_TRUE(copy.sameSources(built));
  EXPECT_FALSE(copy.equals(built));
  copy.item(1).main.setDisplayMs(1);
  EXPECT_FALSE(copy.sameSources(built));

  copy.clearItems();
  EXPECT_EQ(0u, copy.itemCount());
}

TEST(KVMMCycle, ParameterOrderOfACustomCycle) {
  KVMMCycle cycle = twoItemCycle();
  // With n items, main sources use the indexes 0 to n-1, backups start at n+1 and the third
  // sources at 2n+2. Here n is 2, so the backup of item 0 gets index 3. Each item's sources are
  // written together, which puts "type3" before "id1".
  EXPECT_EQ((std::vector<std::string>{"mode", "cyclename", "priority", "noAutoSwitch", "id0", "displayms0",
                                      "threshold0", "type3", "host3", "proto3", "port3", "timeout3", "threshold3",
                                      "id1", "displayms1", "threshold1"}),
            savedNames(cycle));

  KVMMCycle three("custom", 1, kNoLimit, false);
  three.addItem(fromId(1, 1000), KVMMSource(), KVMMSource());
  // Item 1 of three: its backup goes to 3 + 1 + 1 = 5 and its third source to 9. A reader has to
  // use the same formula, so the two sides can only change together.
  three.addItem(fromId(2, 1000), fromId(12, kNoLimit), fromId(22, kNoLimit));
  three.addItem(fromId(3, 1000), KVMMSource(), KVMMSource());
  three.setOsd(KVMMOsd::fromText("Wall"));
  const std::vector<std::string> names = savedNames(three);
  EXPECT_EQ("iX", names[4]);  // the cycle's text follows its own keys
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "id5"));
  EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "id9"));  // 2 * 3 + 1 + 2
}

TEST(KVMMCycle, RoundTripOfACustomCycle) {
  KVMMCycle cycle = twoItemCycle();
  // With a board camera here, the round trip covers a source by id, a network description and a
  // board description.
  cycle.item(1).main = KVMMSource(boardDesc(2), 5000, 0, vecOfOsd());
  VariableList list;
  ASSERT_TRUE(cycle.save(list, -1));
  JParams params;
  receive(list, params);

  // Name, priority and automatic switching start with values other than the expected ones, so the
  // checks below prove that load() replaced them.
  KVMMCycle back("x", 0, 0, true);
  ASSERT_TRUE(back.load(params, -1));
  EXPECT_TRUE(back.getLoadedFromParams());
  EXPECT_STREQ("custom", back.getName());
  EXPECT_EQ(5u, back.getPriority());
  EXPECT_FALSE(back.getNoAutoSwitch());
  ASSERT_EQ(2u, back.itemCount());
  EXPECT_TRUE(back.equals(cycle));
  EXPECT_EQ(7, back.item(0).main.getId());
  EXPECT_EQ(1, back.item(1).main.description().settingsMode());

  // Loading again appends the received items after those held.
  ASSERT_TRUE(back.load(params, -1));
  EXPECT_EQ(4u, back.itemCount());
}

TEST(KVMMCycle, ReceivedHeaders) {
  JParams byDefault;
  // A cycle of this name loads without mode and sources, and stays empty.
  byDefault.setString("cyclename", "Default");
  KVMMCycle cycle("x", 0, 0, false);
  EXPECT_TRUE(cycle.load(byDefault, -1));
  EXPECT_EQ(0u, cycle.itemCount());

  JParams noSources;
  noSources.setString("cyclename", "custom");
  noSources.setInt64("mode", 1);
  noSources.setInt64("noAutoSwitch", 7);
  noSources.setInt64("priority", -1);
  // The load fails for lack of sources, yet the header values have been taken over by then: any
  // nonzero "noAutoSwitch" such as 7 reads as true, and the priority -1 becomes 1. A caller must
  // not expect the cycle to be unchanged after a failure.
  EXPECT_FALSE(cycle.load(noSources, -1));
  EXPECT_TRUE(cycle.getNoAutoSwitch());
  EXPECT_EQ(1u, cycle.getPriority());
  EXPECT_EQ(1, cycle.getMode());

  // One source is given, but without "mode" the load fails all the same.
  JParams noMode;
  noMode.setString("cyclename", "custom");
  noMode.setInt64("noAutoSwitch", 0);
  noMode.setInt64("id0", 1);
  EXPECT_FALSE(cycle.load(noMode, -1));
}

constexpr const char* kRoot = "SOFTWARE\\Korvane\\MonitorManager";

// Cycles and camera sources are looked up below separately set roots. Both are pointed at the same
// test key, so that the "SourceId" of a cycle item finds the sources registered here.
class KVMMCycleRegistryTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    setMonitorManagerRoot(kRoot);
    KVSource::setSourcesRoot(kRoot);
  }
  // Also used for keys that exist already, for instance to change the "Mode" of a cycle after its
  // items were stored.
  static JSystemRegistryKey create(const std::string& path) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, (std::string(kRoot) + "\\" + path).c_str(), KEY_ALL_ACCESS);
    return key;
  }
  static void registerSource(int n, const char* host, int backup) {
    JSystemRegistryKey key = create("Sources\\" + std::to_string(n));
    key.setString("Type", "network");
    key.setString("Address", host);
    key.setString("Protocol", "udp");
    key.setDWORD("Port", 8000);
    // -1 leaves the value out, which stands for a source without a backup.
    if (backup != -1) key.setDWORD("Backup", static_cast<uint32_t>(backup));
  }
  // Creates the cycle's key along with the item, but without "Mode" and "AutoSwitch"; a test that
  // needs them sets them itself.
  static void cycleItem(const char* cycle, const char* item, uint32_t sourceId, uint32_t displayMs) {
    JSystemRegistryKey key = create(std::string("Cycles\\") + cycle + "\\" + item);
    key.setDWORD("SourceId", sourceId);
    key.setDWORD("DisplayMs", displayMs);
  }

  ScopedLogCapture capture{0xFFFFFFFFu, "%m %c"};
};

TEST_F(KVMMCycleRegistryTest, NamedCycleWithBackups) {
  registerSource(1, "cam1", 2);
  registerSource(2, "cam2", -1);
  // Source 99 is not registered, so the second item loads with an empty backup and is not
  // rejected.
  registerSource(3, "cam3", 99);
  JSystemRegistryKey lobby = create("Cycles\\lobby");
  lobby.setString("Mode", "PERSISTENT");
  lobby.setDWORD("AutoSwitch", 0);
  cycleItem("lobby", "1", 1, 4000);
  cycleItem("lobby", "2", 3, 6000);
  // Source 42 is not registered either, and here it is the main source: the whole item is dropped.
  // Two items remain, and the total is 4000 + 6000 without the 1000 of this one.
  cycleItem("lobby", "3", 42, 1000);

  JParams request;
  request.setString("cyclename", "lobby");
  // For a named cycle the registry decides. The mode 0 and "noAutoSwitch" 0 sent here lose against
  // the stored "PERSISTENT" and "AutoSwitch" 0, which is the opposite flag and so reads as no
  // automatic switching.
  request.setInt64("mode", 0);
  request.setInt64("noAutoSwitch", 0);
  KVMMCycle cycle("x", 0, 0, false);
  ASSERT_TRUE(cycle.load(request, -1));
  EXPECT_STREQ("lobby", cycle.getName());
  EXPECT_EQ(KVMMCycle::kPersistent, cycle.getMode());
  EXPECT_TRUE(cycle.getNoAutoSwitch());
  EXPECT_EQ(10000u, cycle.getTotalMs());
  ASSERT_EQ(2u, cycle.itemCount());
  EXPECT_STREQ("cam1", cycle.item(0).main.description().host());
  EXPECT_EQ(4000u, cycle.item(0).main.getDisplayMs());
  EXPECT_STREQ("cam2", cycle.item(0).backup.description().host());
  EXPECT_TRUE(cycle.item(1).backup.isEmpty());
  EXPECT_FALSE(cycle.getIsDefault());
}

TEST_F(KVMMCycleRegistryTest, ModeTexts) {
  registerSource(1, "cam1", -1);
  cycleItem("c", "1", 1, 1000);
  // Case is ignored but the whole word must match: "Overlapping" is not "overlap" and falls back
  // to mode 0, as does "sequential".
  const struct {
    const char* text;
    int32_t mode;
  } cases[] = {{"Persistent", 1}, {"overlap", 2}, {"Overlapping", 0}, {"sequential", 0}};
  for (const auto& c : cases) {
    create("Cycles\\c").setString("Mode", c.text);
    KVMMCycle cycle("x", 0, 0, true);
    ASSERT_TRUE(cycle.loadFromRegistry("c", true)) << c.text;
    EXPECT_EQ(c.mode, cycle.getMode()) << c.text;
    EXPECT_FALSE(cycle.getNoAutoSwitch());  // "AutoSwitch" missing
    EXPECT_TRUE(cycle.getIsDefault());
  }
}

TEST_F(KVMMCycleRegistryTest, CyclesWithoutUsableItemsDoNotLoad) {
  cycleItem("ghosts", "1", 41, 1000);
  cycleItem("ghosts", "2", 42, 1000);
  KVMMCycle cycle("x", 0, 0, false);
  EXPECT_FALSE(cycle.loadFromRegistry("ghosts", false));
  // The failed load has also replaced the name "x" the cycle was made with.
  EXPECT_STREQ("", cycle.getName());
  EXPECT_FALSE(cycle.loadFromRegistry("missing", false));
  EXPECT_FALSE(capture->linesContaining("Exception CATCH").empty());
}

TEST_F(KVMMCycleRegistryTest, SavedCycleReadsBack) {
  registerSource(1, "cam1", -1);
  registerSource(2, "cam2", -1);
  create("Cycles\\hall").setString("Mode", "overlap");
  // An old item that saving has to remove. If it survived, source 2 would show up a second time
  // with a display time of 1 ms.
  cycleItem("hall", "7", 2, 1);

  KVMMCycle cycle("custom", 1, kNoLimit, false);
  cycle.addItem(fromId(1, 3000), KVMMSource(), KVMMSource());
  // This item has a description and no id, and a stored item refers to its source by "SourceId".
  // It is left out, so three items are saved and two come back.
  cycle.addItem(KVMMSource(networkDesc("cam", 1), 1000, 0, vecOfOsd()), KVMMSource(), KVMMSource());
  cycle.addItem(fromId(2, 5000), KVMMSource(), KVMMSource());
  cycle.saveToRegistry("hall", false);

  KVMMCycle back("x", 0, 0, false);
  ASSERT_TRUE(back.loadFromRegistry("hall", false));
  // The cycle was never given a mode; the "overlap" already in the key is still there after
  // saving.
  EXPECT_EQ(KVMMCycle::kOverlap, back.getMode());
  ASSERT_EQ(2u, back.itemCount());
  EXPECT_EQ(1, back.item(0).main.getId());
  EXPECT_EQ(2, back.item(1).main.getId());
  EXPECT_EQ(5000u, back.item(1).main.getDisplayMs());

  const size_t before = capture->linesContaining("Exception CATCH").size();
  // Saving to a cycle that has no key does not throw to the caller; it leaves exactly one caught
  // exception in the log.
  cycle.saveToRegistry("absent", true);
  EXPECT_EQ(before + 1, capture->linesContaining("Exception CATCH").size());
}

TEST_F(KVMMCycleRegistryTest, NamesThatAreNotOneKeyAreRefused) {
  registerSource(1, "cam1", -1);
  cycleItem("hall", "1", 1, 1000);
  KVMMCycle cycle("custom", 1, kNoLimit, false);
  cycle.addItem(fromId(1, 3000), KVMMSource(), KVMMSource());
  cycle.saveToRegistry("", false);  // would otherwise empty every cycle
  cycle.saveToRegistry("hall\\1", false);

  KVMMCycle back("x", 0, 0, false);
  ASSERT_TRUE(back.loadFromRegistry("hall", false));
  // 1000 is the value stored at the start. Had one of the two saves gone through to "hall", 3000
  // would be read here.
  EXPECT_EQ(1000u, back.item(0).main.getDisplayMs());
  EXPECT_FALSE(back.loadFromRegistry("hall\\1", false));
  EXPECT_FALSE(back.loadFromRegistry("", false));
  const auto refusals = capture->linesContaining("invalid cycle name");
  // Two saves and two loads were refused, each with one caught exception.
  EXPECT_EQ(4, std::count_if(refusals.begin(), refusals.end(),
                             [](const LoggedLine& l) { return l.line.find("Exception CATCH") != std::string::npos; }));
}

// A consumer that ignores link changes.
class QuietConsumer : public LinkNotifier {
 public:
  bool linkDown(JError*, uint32_t*) override { return true; }
  void linkUp(JStream*, uint32_t*) override {}
};

TEST(KVMMCycleItems, RemovingAnItemClosesItsSourcesAndForgetsItsPlace) {
  SoftSource first(0x11), second(0x22);
  KVMMCycle cycle("lobby", 3, KVMMSource::kNoLimit, false);
  cycle.addItem(first.source, KVMMSource(), KVMMSource());
  cycle.addItem(second.source, KVMMSource(), KVMMSource());
  // A reference into the cycle, which must not be used after removeItem() has taken the item out.
  KVMMCycle::cycleSource& shown = cycle.item(0);
  QuietConsumer consumer;
  ASSERT_TRUE(shown.main.open(&consumer, new KVMMActivationContext{&shown, &shown.main, shown.main}, true, false));
  cycle.setCurrentIndex(0);

  KVMMCycle other("other", 3, KVMMSource::kNoLimit, false);
  other.addItem(first.source, KVMMSource(), KVMMSource());
  // The item holds the same source as item 0 of `cycle` but belongs to another cycle, so nothing
  // is removed: items are found by identity, not by comparing their contents.
  cycle.removeItem(&other.item(0));
  EXPECT_EQ(2u, cycle.itemCount()) << "an item of another cycle";

  cycle.removeItem(&shown);  // the open source's context is freed (a leak under asan otherwise)
  ASSERT_EQ(1u, cycle.itemCount());
  // Index 0 was current. If it were kept, the second item, which has moved to place 0, would pass
  // for the one being shown.
  EXPECT_EQ(nullptr, cycle.currentItem());
  EXPECT_STREQ(second.source.getName(), cycle.item(0).main.getName());
}

}  // namespace
