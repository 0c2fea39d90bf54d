// The channel manager's scheduler thread on a simulated board with generated sources and network
// sources that cannot connect: loading cycles and the priority rule, timed switching, pause and
// resume, the remaining time of a cycle, resets, switching by index, the texts, the default
// cycle, and the link events that move an item between its sources.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "tests/support/LogCapture.h"
#include "tests/surveillance/KVService/KVMonitorManager/ChannelFixture.h"
#include "tests/surveillance/KVService/KVMonitorManager/SoftSource.h"

namespace {

// Drives a channel manager from outside: a test posts SchedulerMessages, the scheduler thread
// carries them out, and status() reads back a copy of the current cycle. Link and timer events
// arrive by themselves, so results that depend on them are polled with statusBecomes(). Looks into
// the manager's own state, such as runningCycle() or outputStream(), are taken under
// schedulerLock(), which also holds the scheduler thread back. That is why status() must not be
// called while a test holds the lock: its request could not be carried out.
constexpr const char* kChannelName = "North wall";
constexpr uint32_t kNoLimit = KVMMSource::kNoLimit;

// A network source on a loopback port where nothing listens: it never links up.
KVMMSource unreachableSource(int32_t displayMs = static_cast<int32_t>(kNoLimit)) {
  uint16_t port = 0;
  {
    // Binding to port 0 lets the system pick a free port. The probe never listens, and its scope
    // ends before the port goes into the description.
    JTCPSocket probe(nullptr, "probe");
    probe.JSocket::bind(JInetAddr("127.0.0.1", 0));
    port = probe.getLocalPort();
  }
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kNetwork);
  desc.setHost("127.0.0.1");
  desc.setProto(0);
  desc.setPort(port);
  KVMMSource source;
  // The default display time was cast to int32_t for the parameter; casting it back here gives
  // kNoLimit again, bit for bit.
  source.setFromDesc(desc, static_cast<uint32_t>(displayMs), 0, 0);
  return source;
}

// Each test makes its own manager, while the presets are set up once for the whole suite. The
// channel number 1 and kChannelName given to makeChannel() must agree with the status record and
// the default event key read below.
class KVMMSchedulerTest : public ChannelTest {
 protected:
  static void SetUpTestSuite() { initPresets(kServiceRoot); }
  void SetUp() override {
    ChannelTest::SetUp();
    initWinsock();
    createChannelStatusTable(kChannels);
  }
  // The manager goes first, while Winsock, the status table and the soft sources it may still be
  // showing exist. cleanupWinsock() pairs with the initWinsock() of SetUp.
  void TearDown() override {
    manager.reset();
    cleanupWinsock();
    ChannelTest::TearDown();
  }

  // Kept out of SetUp so that a test can write the registry before the manager exists, as the last
  // test does with the default cycle.
  void start() { manager = makeChannel(1, kChannelName); }

  // A cycle of one item per main source, without backups.
  static KVMMCycle cycleOf(const char* name, uint32_t priority, const std::vector<const KVMMSource*>& mains,
                           int32_t mode = KVMMCycle::kSequential, uint32_t remainingMs = kNoLimit) {
    // The last argument is the noAutoSwitch flag: the reload test passes true there and reads it
    // back with getNoAutoSwitch().
    KVMMCycle cycle = KVMMCycle::fromMode(mode, name, priority, remainingMs, false);
    for (const KVMMSource* main : mains) cycle.addItem(*main, KVMMSource(), KVMMSource());
    cycle.setRemainingMs(remainingMs);
    return cycle;
  }
  // Messages are made with new and not deleted here; once posted they are the manager's, and a
  // test must not touch them again.
  void load(const KVMMCycle& cycle) {
    manager->postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, cycle, 0));
  }
  void post(int32_t type) { manager->postMessage(new SchedulerMessage(type, 0)); }

  // The current cycle, asked once every queued message was taken.
  KVMMCycle status() {
    // An empty queue means that the earlier messages were taken, so the request posted next is
    // answered after them. ASSERT cannot be used in a function that returns a value; a timeout is
    // therefore recorded as a failure and the test goes on with the answer it has, which starts as
    // noCycle.
    EXPECT_TRUE(waitUntil([&] { return manager->schedulerQueue().size() == 0; }));
    KVMMCycle answer(KVMMCycle::noCycle());
    EXPECT_TRUE(manager->getStatus(answer, new SchedulerMessage(), KVMMChannelManager::kStatusTimeoutMs));
    return answer;
  }
  bool statusBecomes(const std::function<bool(const KVMMCycle&)>& wanted, int limitMs = 5000) {
    // Each poll is a complete status request, so wanted() sees a fresh copy and not the manager's
    // live cycle. Conditions on item(0) must check itemCount() or the name first, since the poll
    // may still see no cycle.
    return waitUntil([&] { return wanted(status()); }, limitMs);
  }
  static bool named(const KVMMCycle& cycle, const char* name) { return std::strcmp(cycle.getName(), name) == 0; }
  // Reads the zero-terminated cycle name at byte 268 of channel 1's shared record; the offset has
  // to follow the record's layout.
  std::string statusRecordCycleName() { return reinterpret_cast<const char*>(channelStatusRecord(1) + 268); }

  // The channel's default cycle: the stored cycle "lobby" of two unreachable network sources.
  void configureDefault() {
    JSystemRegistryKey source = serviceKey("Sources\\3");
    source.setString("Type", "network");
    source.setString("Address", "127.0.0.1");
    source.setString("Protocol", "udp");
    // Only the port of this throwaway source is wanted: one on which nothing listens.
    source.setDWORD("Port", static_cast<uint32_t>(unreachableSource().description().port()));
    // Both items refer to the source stored under key 3 above.
    storeCycle("lobby", {3, 3}, 60000);
    JSystemRegistryKey event = serviceKey(defaultEventKey());
    event.setString("SourceType", "cycle");
    event.setString("CycleId", "lobby");
  }
  // The key ends in the channel's name, so the default is found only by a manager made with
  // kChannelName.
  static std::string defaultEventKey() { return std::string("Events\\DEFAULT\\") + kChannelName; }

  // Members are destroyed in reverse order, so the soft sources below would go before the manager
  // if TearDown did not reset it.
  std::unique_ptr<KVMMChannelManager> manager;
  SoftSource red{0x11}, green{0x22}, blue{0x33};
};

TEST_F(KVMMSchedulerTest, ALoadedCycleShowsInTheStatusAndItsFirstItemComesUp) {
  start();
  EXPECT_TRUE(status().isNoCycle());
  load(cycleOf("lobby", 5, {&red.source, &green.source}));
  const KVMMCycle shown = status();
  EXPECT_STREQ("lobby", shown.getName());
  EXPECT_EQ(2u, shown.itemCount());
  EXPECT_EQ(0, shown.currentIndex());
  EXPECT_EQ("lobby", statusRecordCycleName());
  // Linking up happens after the load was taken, so the status is polled. Checking the count first
  // keeps item(0) from being read on an empty cycle.
  EXPECT_TRUE(statusBecomes([](const KVMMCycle& c) { return c.itemCount() == 2 && c.item(0).connectionStatus() == 3; }))
      << "the main source linked up";
  JAutoLock busy(manager->schedulerLock());
  EXPECT_TRUE(manager->outputStream()->isWatching(red.source));
}

TEST_F(KVMMSchedulerTest, ACycleWithoutItemsLeavesNoCycleAndTheChannelNameAsLabel) {
  start();
  // A different label first, so that finding the channel name afterwards shows that the empty
  // cycle put it back.
  manager->outputStream()->setLabel("something else");
  load(cycleOf("custom", 5, {}));
  EXPECT_TRUE(status().isNoCycle());
  EXPECT_EQ(kChannelName, manager->outputStream()->label());
}

TEST_F(KVMMSchedulerTest, APriorityReplacesOnlyLowerOrEqualPrioritiesAndZeroOnlyNoCycle) {
  // Running 3 gives way to loaded 3, but running 4 keeps its place against 3. Zero is the
  // exception to the equal rule: {0, 0} keeps the old cycle, and only {kNoLimit, 0}, where nothing
  // runs, lets it in.
  const struct {
    uint32_t running;  // kNoLimit: nothing runs
    uint32_t loaded;
    const char* expected;
  } cases[] = {
      {kNoLimit, 0, "new"}, {0, 3, "new"}, {3, 3, "new"}, {2, 3, "new"}, {4, 3, "old"}, {2, 0, "old"}, {0, 0, "old"},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "running " << c.running << ", loaded " << c.loaded);
    // Removes the cycle of the previous case; otherwise its priority would decide whether "old"
    // gets loaded.
    post(SchedulerMessage::RESET_CARD);
    ASSERT_TRUE(status().isNoCycle());
    if (c.running != kNoLimit) {
      load(cycleOf("old", c.running, {&red.source}));
      ASSERT_TRUE(named(status(), "old"));
    }
    load(cycleOf("new", c.loaded, {&green.source}));
    EXPECT_STREQ(c.expected, status().getName());
  }
}

TEST_F(KVMMSchedulerTest, ReloadingAnEqualCycleKeepsItsItemAndTakesModeAndSwitching) {
  start();
  KVMMCycle cycle = cycleOf("lobby", 5, {&red.source, &green.source, &blue.source}, KVMMCycle::kSequential);
  load(cycle);
  ASSERT_TRUE(named(status(), "lobby"));  // messages without a cycle would overtake the load
  // Moves away from index 0, so that a restart by the second load would be visible.
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, 2, true));
  ASSERT_EQ(2, status().currentIndex());

  // Name, priority and items match the running cycle; only the mode and the noAutoSwitch flag
  // differ. The running cycle has to take over these two and keep index 2.
  KVMMCycle again = KVMMCycle::fromMode(KVMMCycle::kPersistent, "lobby", 5, kNoLimit, true);
  for (const SoftSource* soft : {&red, &green, &blue}) again.addItem(soft->source, KVMMSource(), KVMMSource());
  load(again);
  const KVMMCycle shown = status();
  EXPECT_EQ(2, shown.currentIndex()) << "not restarted";
  EXPECT_EQ(KVMMCycle::kPersistent, shown.getMode());
  EXPECT_TRUE(shown.getNoAutoSwitch());
}

TEST_F(KVMMSchedulerTest, ItemsSwitchOnTheirDwellUnlessPausedOrNotSwitchingByThemselves) {
  start();
  // These two are locals and end before TearDown runs, which is why this test resets the manager
  // itself at its end.
  SoftSource first(0x41, 1500), second(0x42, 1500);  // 1500 ms arm the switch timer for 1 s
  load(cycleOf("timed", 5, {&first.source, &second.source}));
  ASSERT_EQ(0, status().currentIndex());
  EXPECT_TRUE(statusBecomes([](const KVMMCycle& c) { return c.currentIndex() == 1; }, 4000));
  EXPECT_TRUE(statusBecomes([](const KVMMCycle& c) { return c.currentIndex() == 0; }, 4000)) << "after the last";

  post(SchedulerMessage::PAUSE_CYCLE);
  // Read after the pause was carried out. It may be 0 or 1, depending on the moment of the pause,
  // so the checks compare with this value and not with a fixed index.
  const int32_t paused = status().currentIndex();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(paused, status().currentIndex()) << "no switch while paused";
  post(SchedulerMessage::RESUME_CYCLE);
  EXPECT_TRUE(statusBecomes([&](const KVMMCycle& c) { return c.currentIndex() != paused; }, 4000));

  // Priority 6 is above the running 5, so this cycle replaces the timed one and starts at index 0.
  KVMMCycle fixed = cycleOf("fixed", 6, {&first.source, &second.source});
  fixed.setNoAutoSwitch(true);
  load(fixed);
  ASSERT_TRUE(named(status(), "fixed"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(0, status().currentIndex()) << "noAutoSwitch: the timer only re-arms";
  manager.reset();  // it shows the soft sources: it goes first
}

TEST_F(KVMMSchedulerTest, ACycleIsUnloadedWhenItsRemainingTimeEnds) {
  start();
  // The last argument is the remaining time of the whole cycle, not the display time of an item.
  // When it runs out, the channel is left without a cycle.
  load(cycleOf("brief", 5, {&red.source}, KVMMCycle::kSequential, 1500));
  ASSERT_TRUE(named(status(), "brief"));
  EXPECT_TRUE(statusBecomes([](const KVMMCycle& c) { return c.isNoCycle(); }, 5000));
  JAutoLock busy(manager->schedulerLock());
  EXPECT_FALSE(manager->outputStream()->isWatching(red.source)) << "the idle picture is shown";
}

TEST_F(KVMMSchedulerTest, AResetRemovesOnlyTheMessagesPostedBeforeIt) {
  start();
  {
    JAutoLock busy(manager->schedulerLock());  // everything below is queued before any runs
    // Made before the reset but posted after it. Its removal shows that the reset goes by the time
    // a message was made, not by its place in the queue.
    auto* older = new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, cycleOf("older", 3, {&red.source}), 0);
    post(SchedulerMessage::RESET_CARD);  // sorts before both loads
    manager->postMessage(older);
    // Priority 2 loses against a running 3, so "newer" can only show up if "older" was removed and
    // this load was kept.
    load(cycleOf("newer", 2, {&green.source}));  // would be ignored behind "older"
  }
  EXPECT_STREQ("newer", status().getName());
}

TEST_F(KVMMSchedulerTest, SwitchingToAnIndexOutsideTheItemsIsLoggedAndIgnored) {
  start();
  ScopedLogCapture capture;
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, 0, true));
  ASSERT_TRUE(status().isNoCycle());
  EXPECT_EQ(1u, capture->linesContaining("SWITCH_SOURCE: Index out of bounds: 0").size()) << "no items: any index";

  load(cycleOf("lobby", 5, {&red.source, &green.source}));
  ASSERT_TRUE(named(status(), "lobby"));
  // The two values just outside the valid range 0 to 1 of a cycle with two items.
  for (int32_t index : {-1, 2}) {
    SCOPED_TRACE(index);
    manager->postMessage(new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, index, true));
    // The status is asked before the log is searched: by then the switch message was carried out
    // and its line written.
    EXPECT_EQ(0, status().currentIndex());
    EXPECT_EQ(1u, capture->linesContaining("SWITCH_SOURCE: Index out of bounds: " + std::to_string(index)).size());
  }
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, 1, true));
  EXPECT_EQ(1, status().currentIndex());
  EXPECT_FALSE(capture->linesContaining("SWITCH_SOURCE to index: 1").empty());
}

TEST_F(KVMMSchedulerTest, TheMonitorTextsAndTheSourceTextsChangeByMessage) {
  start();
  const KVMMOsd label(KVMMOsd::kLeft, KVMMOsd::kTop, "Hall A", 3, 6, 0, 18);
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SET_OSD, label));
  const KVMMOsd format(KVMMOsd::kRight, KVMMOsd::kBottom, "%D %T", 2, 6, 0, 18);
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SET_OSD_FORMAT, format));
  // Called only to wait until both texts were taken; the answer is not needed.
  status();
  EXPECT_EQ("Hall A", manager->outputStream()->label()) << "no cycle: the default label is shown";
  {
    JAutoLock busy(manager->schedulerLock());
    EXPECT_STREQ("%D %T", manager->defaultOsd().text());
  }

  load(cycleOf("lobby", 5, {&red.source, &green.source}));
  ASSERT_TRUE(named(status(), "lobby"));
  const KVMMOsd door(KVMMOsd::kLeft, KVMMOsd::kBottom, "door", 3, 6, 0, 18);
  // Index -1 stands for the current item, here item 0. A real index addresses that item even when
  // it is not shown, and onMain chooses between its main and its backup source.
  const struct {
    int32_t index;
    bool onMain;
    size_t item;
  } cases[] = {{-1, true, 0}, {1, true, 1}, {1, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << ", main " << c.onMain);
    manager->postMessage(new SchedulerMessage(SchedulerMessage::ADD_SOURCE_OSD, c.index, c.onMain, door));
    KVMMCycle shown = status();
    // Refers into the copy in shown, not into the manager's cycle.
    const KVMMSource& target = c.onMain ? shown.item(c.item).main : shown.item(c.item).backup;
    ASSERT_EQ(1u, target.osdCount());
    EXPECT_STREQ("door", target.osds().at(0).text());
    manager->postMessage(new SchedulerMessage(SchedulerMessage::CLEAR_SOURCE_OSD, c.index, c.onMain));
    // Assigning shown replaces the items that target refers to, so the source is looked up again
    // and target is not used after this.
    shown = status();
    EXPECT_EQ(0u, (c.onMain ? shown.item(c.item).main : shown.item(c.item).backup).osdCount());
  }
}

TEST_F(KVMMSchedulerTest, ARehashLoadsTheConfiguredDefaultCycleAndUnloadsItWhenItIsGone) {
  start();
  ASSERT_FALSE(manager->hasDefault());
  // Written after the manager started without a default, so the cycle can only come in through the
  // REHASH below.
  configureDefault();

  post(SchedulerMessage::REHASH);
  ASSERT_TRUE(statusBecomes([](const KVMMCycle& c) { return named(c, "lobby"); }));
  const KVMMCycle shown = status();
  EXPECT_TRUE(shown.getIsDefault());
  // With priority 0, a loaded event cycle of any higher priority takes the default's place, as
  // "event" with 5 does next.
  EXPECT_EQ(0u, shown.getPriority());
  EXPECT_EQ(kNoLimit, shown.getRemainingMs());
  EXPECT_TRUE(manager->hasDefault());

  load(cycleOf("event", 5, {&red.source}));
  ASSERT_TRUE(named(status(), "event"));
  // Brings the default back over a running priority 5, which an ordinary load with priority 0
  // could not do.
  post(SchedulerMessage::RESTORE_DEFAULT);
  EXPECT_TRUE(statusBecomes([](const KVMMCycle& c) { return named(c, "lobby"); })) << "restored";

  // Only the event that names the default is deleted; the stored cycle and its source stay.
  // Without the event the channel has no default, and the rehash must also unload the one that
  // runs.
  JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, (std::string(kServiceRoot) + "\\" + defaultEventKey()).c_str());
  post(SchedulerMessage::REHASH);
  EXPECT_TRUE(status().isNoCycle()) << "the running default is unloaded";
  EXPECT_FALSE(manager->hasDefault());
}

TEST_F(KVMMSchedulerTest, ALostMainSourceGoesToTheBackupAndALostBackupToTheFallbackPicture) {
  start();
  // Status 5 goes with a source shown from the backup and 1 with the fallback picture. The
  // condition below wants exactly one of isOnBackup() and isOnFallback() to be true.
  const struct {
    bool backupReachable;
    bool onBackup;
    int32_t status;
  } cases[] = {{true, true, 5}, {false, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "backup reachable " << c.backupReachable);
    KVMMCycle cycle = KVMMCycle::fromMode(KVMMCycle::kSequential, "failing", 5, kNoLimit, false);
    // The third source, the fallback, is left empty. In the unreachable case the current source
    // must still be open and watched.
    cycle.addItem(unreachableSource(), c.backupReachable ? blue.source : unreachableSource(), KVMMSource());
    load(cycle);
    ASSERT_TRUE(statusBecomes([&](const KVMMCycle& s) {
      return named(s, "failing") && s.item(0).connectionStatus() == c.status && s.item(0).isOnBackup() == c.onBackup &&
             s.item(0).isOnFallback() != c.onBackup;
    }));
    JAutoLock busy(manager->schedulerLock());
    // A reference into the live cycle, usable only while the lock keeps the scheduler from
    // replacing that cycle.
    const KVMMCycle::cycleSource& item = manager->runningCycle()->item(0);
    EXPECT_TRUE(manager->outputStream()->isWatching(item.currentSource()));
    EXPECT_TRUE(item.currentSource().isOpen());
    // Queued while the lock is held and carried out after it is released. The next load is made
    // later than this reset, so the reset does not remove it.
    post(SchedulerMessage::RESET_CARD);
  }
}

TEST_F(KVMMSchedulerTest, ThePreviousItemIsClosedOnceTheNextOneIsUpInEveryMode) {
  start();
  for (int32_t mode : {KVMMCycle::kSequential, KVMMCycle::kPersistent, KVMMCycle::kOverlap}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    load(cycleOf(("mode " + std::to_string(mode)).c_str(), 5, {&red.source, &green.source}, mode));
    // Item 0 has to be up before the switch; otherwise there would be no open previous source
    // whose closing could be checked.
    ASSERT_TRUE(
        statusBecomes([](const KVMMCycle& c) { return c.itemCount() == 2 && c.item(0).connectionStatus() == 3; }));
    manager->postMessage(new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, 1, true));
    ASSERT_TRUE(
        statusBecomes([](const KVMMCycle& c) { return c.currentIndex() == 1 && c.item(1).connectionStatus() == 3; }));
    JAutoLock busy(manager->schedulerLock());
    EXPECT_FALSE(manager->runningCycle()->item(0).main.isOpen());
    EXPECT_TRUE(manager->outputStream()->isWatching(green.source));
    post(SchedulerMessage::RESET_CARD);
  }
}

TEST_F(KVMMSchedulerTest, ALinkUpOfAnItemThatIsNotCurrentOnlyClosesThatSource) {
  start();
  load(cycleOf("lobby", 5, {&red.source, &green.source}));
  ASSERT_TRUE(
      statusBecomes([](const KVMMCycle& c) { return c.itemCount() == 2 && c.item(0).connectionStatus() == 3; }));
  // Points into the manager's running cycle and is used again after the lock was given up. It
  // stays usable because no other cycle is loaded in this test.
  KVMMCycle::cycleSource* other = nullptr;
  {
    JAutoLock busy(manager->schedulerLock());
    other = &manager->runningCycle()->item(1);
    // A soft camera tells its new consumer that it is up at once: a LINK_UP about item 1.
    other->backup = blue.source;
    // The manager's own notifier makes the event arrive in its link queue. The context names the
    // item and the source, which is how the scheduler can tell that the event is not about the
    // current item.
    other->backup.open(manager->notifier(), new KVMMActivationContext{other, &other->backup, other->backup}, true,
                       false);
    // The lock is still held, so the scheduler cannot have taken the event yet and exactly one
    // must be waiting.
    ASSERT_EQ(1u, manager->linkQueue().size());
    ASSERT_EQ(SchedulerMessage::LINK_UP, manager->linkQueue().front()->type);
  }
  ASSERT_TRUE(waitUntil([&] { return manager->linkQueue().size() == 0; }));
  // Asked before the lock is taken, because the scheduler needs the lock to answer. The answer
  // also shows that the link event was dealt with.
  const KVMMCycle shown = status();
  JAutoLock busy(manager->schedulerLock());
  EXPECT_FALSE(other->backup.isOpen());
  EXPECT_EQ(0, shown.currentIndex());
  EXPECT_EQ(3, shown.item(0).connectionStatus());
  EXPECT_TRUE(manager->runningCycle()->item(0).main.isOpen());
  EXPECT_TRUE(manager->outputStream()->isWatching(red.source));
}

TEST_F(KVMMSchedulerTest, AStatusRequestQueuedBehindAnEmptyingIsAnsweredNotDropped) {
  // Written before the start, so the manager loads its default without a REHASH.
  configureDefault();
  start();
  ASSERT_TRUE(statusBecomes([](const KVMMCycle& c) { return named(c, "lobby"); }));
  // The status requests' own DELETE_MESSAGEs are carried out first.
  ASSERT_TRUE(waitUntil([&] { return manager->schedulerQueue().size() == 0; }));
  // Starts as a named cycle, so a noCycle result below must have come from the manager.
  KVMMCycle answer("before", 1, 1, false);
  bool answered = false;
  std::thread requester;
  {
    JAutoLock busy(manager->schedulerLock());
    post(SchedulerMessage::REHASH);  // the running default is reloaded: the queue is emptied
    // getStatus() waits for the scheduler, which the lock holds back, so it needs a thread of its
    // own. answered is read only after the join.
    requester = std::thread([&] { answered = manager->getStatus(answer, new SchedulerMessage(), 5000); });
    // The two are the REHASH and the status request. Both must be waiting before the lock is
    // released, or the request would not be in the queue when the rehash empties it.
    EXPECT_TRUE(waitUntil([&] { return manager->schedulerQueue().size() == 2; }));
  }
  const JTime before = JTime::preciseNow();
  requester.join();
  EXPECT_TRUE(answered);
  // The bound is four seconds, below the 5000 ms that getStatus() was given, so an answer that
  // came only with the timeout would fail here.
  EXPECT_LT(JTime::preciseNow().value - before.value, 4000000u) << "answered, not timed out";
  EXPECT_TRUE(answer.isNoCycle()) << "answered while the default was reloaded";
  EXPECT_TRUE(statusBecomes([](const KVMMCycle& c) { return named(c, "lobby"); }));
}

}  // namespace
