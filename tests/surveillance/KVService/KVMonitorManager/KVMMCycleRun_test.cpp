// Cycles at run time: positions and the index operations, the cycle clock, and on a channel
// manager over a simulated board the activation of items by mode and the backup preparation.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"
#include "tests/support/ThrownText.h"
#include "tests/surveillance/KVService/KVMonitorManager/ChannelFixture.h"
#include "tests/surveillance/KVService/KVMonitorManager/SoftSource.h"

namespace {

using Item = KVMMCycle::cycleSource;
constexpr int32_t kPal = 4614;
constexpr int32_t kNtsc = 8448;
// The manager receives this value when it is made, and the backup notice must carry it as its
// background transparency.
constexpr uint32_t kNoticeTransparency = 40;

// Soft sources 1 s, 2 s and 3 s long, and a cycle of them.
struct ThreeSources {
  // The remaining time is set again once the items are in, so the cycle starts from exactly
  // remainingMs.
  KVMMCycle cycle(int32_t mode, uint32_t remainingMs = KVMMSource::kNoLimit) const {
    KVMMCycle made = KVMMCycle::fromMode(mode, "lobby", 5, remainingMs, false);
    for (const SoftSource* soft : {&one, &two, &three}) made.addItem(soft->source, KVMMSource(), KVMMSource());
    made.setRemainingMs(remainingMs);
    return made;
  }
  SoftSource one{0x11, 1000}, two{0x22, 2000}, three{0x33, 3000};
};

// True when `source` was opened by `item` with its own activation context.
bool openedBy(const Item& item, const KVMMSource& source) {
  // Item and source are compared by address, so an equal source in another item does not pass. A
  // null context means that the source is not open in an item's name.
  const auto* context = static_cast<const KVMMActivationContext*>(source.getOpenContext());
  return context != nullptr && context->item == &item && context->source == &source;
}

class KVMMCycleRunTest : public ChannelTest {
 protected:
  static void SetUpTestSuite() { initPresets(kServiceRoot); }

  // The manager of board channel 1, without an administration service.
  std::unique_ptr<KVMMChannelManager> make(const char* name = "North wall") {
    return std::make_unique<KVMMChannelManager>(&logger, name, 1, 0, 1, static_cast<int32_t>(kNoticeTransparency), kPal,
                                                "", false, &traceMask, name);
  }

  // Closes what the cycle's items opened; under the scheduler lock.
  static void closeAll(KVMMCycle& cycle, KVMMChannelManager& manager) {
    // An open context holds the addresses of its item and source, so a test calls this before its
    // cycle goes out of scope while the manager lives on. Sources that were not opened are passed
    // as well.
    for (size_t i = 0; i < cycle.itemCount(); ++i) {
      Item& item = cycle.item(i);
      manager.closeSource(item.main, true);
      manager.closeSource(item.backup, true);
      manager.closeSource(item.fallback, true);
      manager.closeDynamicSource(item.dynOsd);
    }
  }
};

TEST_F(KVMMCycleRunTest, PositionsWrapAroundTheItems) {
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential);
  EXPECT_EQ(-1, cycle.currentIndex());
  EXPECT_EQ(-1, cycle.previousItemIndex());
  EXPECT_EQ(2, cycle.indexBefore()) << "no current item: the last";
  EXPECT_EQ(0, cycle.indexAfter()) << "no current item: the first";

  const struct {
    int32_t set;
    int32_t current;
    int32_t before;
    int32_t after;
  } cases[] = {{0, 0, 2, 1}, {1, 1, 0, 2}, {2, 2, 1, 0}, {3, 2, 1, 0}, {-1, 2, 1, 0}};
  // The rows share one cycle and depend on their order: 3 and -1 are refused, so the item set by
  // the row before them, 2, stays current. With three items the neighbours wrap: before 0 comes 2,
  // and after 2 comes 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setCurrentIndex " << c.set);
    cycle.setCurrentIndex(c.set);  // out of range: the current item stays
    EXPECT_EQ(c.current, cycle.currentIndex());
    EXPECT_EQ(c.before, cycle.indexBefore());
    EXPECT_EQ(c.after, cycle.indexAfter());
  }
  // setCurrentIndex moves the position and opens nothing, so the item's status is still 0.
  EXPECT_EQ(&cycle.item(2), cycle.currentItem()) << "set without activation";
  EXPECT_EQ(0, cycle.item(2).connectionStatus());
}

TEST_F(KVMMCycleRunTest, SwitchingToAnIndexOutOfRangeThrowsAndChangesNothing) {
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential);
  cycle.setCurrentIndex(1);
  // The index is checked before the manager is needed, which is why a null manager will do here.
  // The refused switch leaves item 1 current.
  for (int32_t index : {-1, 3, 100}) {
    SCOPED_TRACE(index);
    EXPECT_EQ("SourceIndex in MM Cycle out of bounds: index: " + std::to_string(index) + ", number of sources:3\n",
              thrownText([&] { cycle.switchToIndex(index, nullptr); }));
    EXPECT_EQ(1, cycle.currentIndex());
  }
  KVMMCycle empty("custom", 0, KVMMSource::kNoLimit, false);
  EXPECT_EQ("SourceIndex in MM Cycle out of bounds: index: 0, number of sources:0\n",
            thrownText([&] { empty.switchToIndex(0, nullptr); }));
}

TEST_F(KVMMCycleRunTest, IndexOperationsReachTheItemOrNone) {
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential);
  const KVMMOsd text(KVMMOsd::kLeft, KVMMOsd::kBottom, "gate", 3, 6, 0, 18);

  // The same -1 is used again below once item 1 is current, and then it reaches that item. Index 3
  // is one past the last item and is ignored in silence, unlike in switchToIndex, which throws.
  cycle.addSourceOsdAt(-1, true, text);  // no current item: nothing
  cycle.addSourceOsdAt(3, true, text);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(0u, cycle.item(i).main.osdCount());
  cycle.addSourceOsdAt(1, false, text);
  EXPECT_EQ(1u, cycle.item(1).backup.osdCount());
  cycle.setCurrentIndex(1);
  cycle.addSourceOsdAt(-1, true, text);
  EXPECT_EQ(1u, cycle.item(1).main.osdCount()) << "below 0: the current item";
  cycle.clearSourceOsdAt(-1, false);
  EXPECT_EQ(0u, cycle.item(1).backup.osdCount());
  EXPECT_EQ(1u, cycle.item(1).main.osdCount());

  // Item 1 is current at this point, yet -1 does not stand for it here as it does for the text
  // operations.
  cycle.setItemStatus(-1, 3);
  cycle.setItemStatus(3, 3);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(0, cycle.item(i).connectionStatus()) << "only 0 .. count - 1";
  // Both items get status 3, so the two checks below differ only in which item is current.
  cycle.setItemStatus(0, 3);
  cycle.setItemStatus(1, 3);
  EXPECT_FALSE(cycle.isItemConnected(0)) << "connected, but not current";
  EXPECT_TRUE(cycle.isItemConnected(1));
  cycle.setItemStatus(1, 5);
  EXPECT_FALSE(cycle.isItemConnected(1)) << "on its backup";
  EXPECT_FALSE(cycle.isItemConnected(-1));
}

TEST_F(KVMMCycleRunTest, ItemInfoNamesTheItemAndTheCycle) {
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential);
  const struct {
    int32_t current;
    int32_t index;
    // With index -1 the current item is described, so {2, -1} reports 2, and {-1, -1} finds none.
    // Index 3 is out of range and also yields no item keys, while the cycle's own keys are still
    // written.
    int64_t reported;  // -2: no item keys
  } cases[] = {{-1, -1, -2}, {-1, 1, 1}, {2, -1, 2}, {2, 0, 0}, {2, 3, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << ", index " << c.index);
    // A fresh copy is needed for the rows without a current item: setCurrentIndex(-1) is ignored,
    // so it could not undo an item set by an earlier row.
    KVMMCycle copy(cycle);
    copy.setCurrentIndex(c.current);
    JParams out;
    copy.itemInfo(c.index, out);
    std::string name;
    // The starting values differ from the expected ones, so a key that is not written fails the
    // check.
    bool isDefault = true;
    int64_t count = 0, index = -9;
    out.getStdString("cycle", name, true);
    out.getBool("default", isDefault, true);
    out.getInt64("sources", count, true);
    EXPECT_EQ("lobby", name);
    EXPECT_FALSE(isDefault);
    EXPECT_EQ(3, count);
    EXPECT_EQ(c.reported != -2, out.getInt64("index", index, false));
    EXPECT_EQ(c.reported != -2, out.find("main_type", false) != nullptr);
    if (c.reported != -2) {
      EXPECT_EQ(c.reported, index);
    }
  }
}

TEST_F(KVMMCycleRunTest, TheCycleClockCountsTheRunningItemsTime) {
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential, 10000);
  cycle.update();
  EXPECT_EQ(10000u, cycle.getRemainingMs()) << "no current item: nothing counts";

  cycle.setCurrentIndex(0);
  cycle.startClock();
  const JTime mark = cycle.clockMark();
  // The pause makes the counted time large enough to show whether a second update counts it again.
  JTime::sleep(JTime::fromMilliseconds(20));
  const JTime before = JTime::now();
  cycle.update();
  const JTime after = JTime::now();
  // The update read the clock somewhere between before and after, which bounds the result from
  // both sides. If before lies 20.3 ms after the mark, at most 9980 may be left.
  EXPECT_LE(cycle.getRemainingMs(), 10000 - (before.value - mark.value) / 1000);
  EXPECT_GE(cycle.getRemainingMs(), 10000 - (after.value - mark.value) / 1000);

  const uint32_t counted = cycle.getRemainingMs();
  const JTime moved = cycle.clockMark();
  // Unlike an item, whose mark is moved by its caller, the cycle moves its own mark when it
  // counts. With the old mark, the next update would take the same 20 ms off again.
  EXPECT_GE(moved.value, before.value) << "counted time is not counted twice";
  cycle.update();
  EXPECT_GE(cycle.getRemainingMs(), counted - (JTime::now().value - moved.value) / 1000);

  // On a running cycle a new remaining time also takes a new mark, so time that passed earlier is
  // not charged to the 4000 ms.
  cycle.setRemaining(4000);
  EXPECT_EQ(4000u, cycle.getRemainingMs());
  EXPECT_GE(cycle.clockMark().value, moved.value);

  KVMMCycle endless = sources.cycle(KVMMCycle::kSequential);
  endless.setCurrentIndex(0);
  endless.startClock();
  endless.update();
  // The new value is dropped because kNoLimit is kept as a state of its own and not treated as a
  // large number.
  endless.setRemaining(4000);
  EXPECT_EQ(KVMMSource::kNoLimit, endless.getRemainingMs()) << "no limit stays no limit";
}

TEST_F(KVMMCycleRunTest, PausingStopsBothCountsAndResumingTellsWhetherTimeIsLeft) {
  ThreeSources sources;
  const struct {
    uint32_t remainingMs;
    bool timeLeft;
  } cases[] = {{5000, true}, {0, false}, {KVMMSource::kNoLimit, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remainingMs);
    KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential, c.remainingMs);
    cycle.setCurrentIndex(1);
    cycle.startClock();
    cycle.pause();
    EXPECT_FALSE(cycle.currentItem()->isRunning());
    // This is read back and not taken as 5000, since a little time may have been counted between
    // startClock and pause.
    const uint32_t atPause = cycle.getRemainingMs();
    JTime::sleep(JTime::fromMilliseconds(5));
    cycle.update();
    EXPECT_EQ(atPause, cycle.getRemainingMs()) << "a paused item's cycle does not count";
    // While paused, setRemaining changes the count alone. The clock is marked later, by resume.
    if (c.remainingMs == 5000) {
      const JTime mark = cycle.clockMark();
      cycle.setRemaining(2500);
      EXPECT_EQ(2500u, cycle.getRemainingMs());
      EXPECT_EQ(mark.value, cycle.clockMark().value) << "paused: the mark stays";
    }
    const JTime before = JTime::now();
    // Without a manager the item is not opened again, but it runs on and stays current. The result
    // tells whether the cycle has time left: false for 0, true for 5000 and for no limit.
    EXPECT_EQ(c.timeLeft, cycle.resume(nullptr));
    EXPECT_TRUE(cycle.currentItem()->isRunning());
    EXPECT_GE(cycle.currentItem()->mark.value, before.value);
    EXPECT_EQ(c.timeLeft, cycle.clockMark().value >= before.value) << "marked only with time left";
    EXPECT_EQ(1, cycle.currentIndex());
  }
  // The cycle has 0 ms left and prepare still returns true, so without a current item the
  // remaining time does not decide.
  KVMMCycle none = sources.cycle(KVMMCycle::kSequential, 0);
  EXPECT_TRUE(none.prepare(nullptr)) << "no current item";
}

TEST_F(KVMMCycleRunTest, TheCyclesTextComesBeforeTheItemsTexts) {
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential);
  vecOfOsd shown;
  cycle.collectOsds(shown);
  EXPECT_EQ(0u, shown.size()) << "no text, no current item";

  // The cycle's text and the item's "Door" share the top right. Until item 0 is current, the
  // cycle's text is shown alone.
  cycle.setOsd(KVMMOsd(KVMMOsd::kRight, KVMMOsd::kTop, "Lobby", 3, 6, 0, 18));
  cycle.addSourceOsdAt(0, true, KVMMOsd(KVMMOsd::kRight, KVMMOsd::kTop, "Door", 3, 6, 0, 18));
  cycle.addSourceOsdAt(0, true, KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kBottom, "Cam 1", 3, 6, 0, 18));
  cycle.collectOsds(shown);
  ASSERT_EQ(1u, shown.size());
  EXPECT_STREQ("Lobby", shown.at(0).text());

  cycle.setCurrentIndex(0);
  // collectOsds adds to the list it is given, so the list is emptied to see the result of one
  // call.
  shown.clear();
  cycle.collectOsds(shown);
  ASSERT_EQ(2u, shown.size());
  EXPECT_STREQ("Door", shown.at(0).text()) << "the item's text at the same place wins";
  EXPECT_STREQ("Cam 1", shown.at(1).text());
}

TEST_F(KVMMCycleRunTest, WaitingForAnItemReleasesTheLock) {
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential);
  JMutex lock;
  for (int32_t index : {-1, 3}) {
    // The caller hands over a locked mutex, and waitItemStatus must give it back even when the
    // index names no item and there is nothing to wait for.
    lock.lock();
    EXPECT_EQ(0, cycle.waitItemStatus(lock, index));
    bool freed = false;
    // The lock is tried from another thread, so the result does not depend on whether the mutex
    // lets its owner in twice.
    std::thread([&] {
      freed = lock.tryLock();
      if (freed) lock.unlock();
    }).join();
    EXPECT_TRUE(freed) << "index " << index;
  }

  std::atomic<int32_t> answer{-1};
  std::thread requester([&] {
    lock.lock();
    answer = cycle.waitItemStatus(lock, 2);
  });
  // The status is set after the request is in the waiter list. Taking the lock in the predicate
  // also shows that the blocked request has released it.
  const bool queued = waitUntil([&] {
    JAutoLock guard(lock);
    return cycle.item(2).waiters.size() == 1;
  });
  {
    JAutoLock guard(lock);
    // Both codes release a waiter, so the join below can return. Code 3 answers 1, the value
    // expected at the end, and code 1 would answer 0.
    cycle.setItemStatus(2, queued ? 3 : 1);
  }
  requester.join();
  EXPECT_TRUE(queued);
  EXPECT_EQ(1, answer.load()) << "main source up";
}

TEST_F(KVMMCycleRunTest, SequentialAndPersistentCyclesShowOneItemAtATime) {
  auto manager = make();
  ThreeSources sources;
  // The three modes go through the same steps. They differ in whether the item being left stays
  // open, which overlap mode allows.
  for (int32_t mode : {KVMMCycle::kSequential, KVMMCycle::kPersistent, KVMMCycle::kOverlap}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    const bool overlap = mode == KVMMCycle::kOverlap;
    KVMMCycle cycle = sources.cycle(mode);
    // The scheduler lock is held for the whole pass, up to and including closeAll, which must run
    // under it.
    JAutoLock busy(manager->schedulerLock());

    const JTime before = JTime::now();
    // There was no current item, so none becomes the previous one. Status 2 stands until the open
    // source is confirmed by a later activation.
    cycle.switchTo(&cycle.item(0), manager.get());
    EXPECT_EQ(0, cycle.currentIndex());
    EXPECT_EQ(-1, cycle.previousItemIndex());
    EXPECT_EQ(2, cycle.item(0).connectionStatus()) << "being opened";
    EXPECT_TRUE(openedBy(cycle.item(0), cycle.item(0).main));
    EXPECT_GE(cycle.item(0).mark.value, before.value);

    EXPECT_EQ(&cycle.item(1), cycle.next(manager.get()));
    EXPECT_EQ(0, cycle.previousItemIndex());
    EXPECT_TRUE(openedBy(cycle.item(1), cycle.item(1).main));
    EXPECT_EQ(overlap, openedBy(cycle.item(0), cycle.item(0).main)) << "the previous item stays only in overlap";
    // Activation starts the item's own display time afresh, here the 2000 ms of the second source.
    EXPECT_EQ(2000u, cycle.item(1).remaining());

    // Item 1 is left on its backup on purpose. The switch back to it at the end of the pass shows
    // that activation selects the main source again.
    cycle.item(1).switchToBackup(manager.get(), kPal);
    EXPECT_EQ(&cycle.item(2), cycle.switchToIndex(2, manager.get()));
    EXPECT_EQ(&cycle.item(0), cycle.next(manager.get())) << "after the last, the first";
    EXPECT_EQ(2, cycle.previousItemIndex());

    // Opening finishes in the background, even while this thread holds the scheduler lock. The
    // next activation needs the source open to report it as connected.
    EXPECT_TRUE(waitUntil([&] { return cycle.item(0).main.isOpen(); }));
    // The context pointer is kept for comparison: if the source were closed and opened again, it
    // would get a new context.
    const void* context = cycle.item(0).main.getOpenContext();
    cycle.activate(&cycle.item(0), manager.get());
    EXPECT_EQ(3, cycle.item(0).connectionStatus()) << "already current and open: connected";
    EXPECT_EQ(context, cycle.item(0).main.getOpenContext()) << "not opened again";
    // Activating the item that is already current must not record it as its own predecessor.
    EXPECT_EQ(2, cycle.previousItemIndex());

    cycle.switchToIndex(1, manager.get());
    EXPECT_TRUE(cycle.item(1).isOnMain()) << "activation goes back to the main source";
    closeAll(cycle, *manager);
  }
}

TEST_F(KVMMCycleRunTest, ActivationWithoutAMonitorOrOfAForeignItemOnlyConfirmsTheCurrentItem) {
  auto manager = make();
  ThreeSources sources;
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential);
  KVMMCycle other = sources.cycle(KVMMCycle::kSequential);
  JAutoLock busy(manager->schedulerLock());
  // With no current item there is nothing to confirm, so a null item and a null manager both leave
  // the cycle as it was.
  cycle.activate(nullptr, manager.get());
  cycle.activate(&cycle.item(1), nullptr);
  EXPECT_EQ(-1, cycle.currentIndex());

  cycle.switchTo(&cycle.item(0), manager.get());
  // Item 1 is not taken over without a manager, but the call still confirms the current item 0,
  // whose status goes from 2 to 3.
  cycle.activate(&cycle.item(1), nullptr);
  EXPECT_EQ(0, cycle.currentIndex());
  EXPECT_EQ(3, cycle.item(0).connectionStatus());
  // The status goes back to 2 so that the next call has to confirm it anew.
  cycle.item(0).setConnectionStatus(2);
  // The other cycle is built from the same sources, so its item 1 is foreign by its address and
  // not by its content. It must be neither opened nor made current.
  cycle.activate(&other.item(1), manager.get());
  EXPECT_EQ(0, cycle.currentIndex());
  EXPECT_EQ(3, cycle.item(0).connectionStatus());
  EXPECT_EQ(nullptr, other.item(1).main.getOpenContext());

  KVMMCycle unknown = sources.cycle(7);
  unknown.switchTo(&unknown.item(0), manager.get());
  EXPECT_EQ(-1, unknown.currentIndex()) << "a mode other than 0, 1 and 2 does nothing";
  EXPECT_EQ(nullptr, unknown.item(0).main.getOpenContext());
  closeAll(cycle, *manager);
}

TEST_F(KVMMCycleRunTest, ResumingBringsBackTheItemShownWhenThePauseBegan) {
  auto manager = make();
  ThreeSources sources;
  // A minute is far more than the test takes, so resume finds time left and brings the item back.
  KVMMCycle cycle = sources.cycle(KVMMCycle::kSequential, 60000);
  JAutoLock busy(manager->schedulerLock());
  cycle.switchTo(&cycle.item(0), manager.get());
  cycle.startClock();
  cycle.pause();
  // The position moves to item 2 during the pause without opening it. Resume must go by the item
  // remembered at the pause, which is item 0, and not by this position.
  cycle.setCurrentIndex(2);
  EXPECT_TRUE(cycle.resume(manager.get()));
  EXPECT_EQ(0, cycle.currentIndex());
  EXPECT_TRUE(cycle.currentItem()->isRunning());
  EXPECT_TRUE(openedBy(cycle.item(0), cycle.item(0).main));
  closeAll(cycle, *manager);
}

// Writes the monitor's own text (KVMMOsd::loadFromRegistry) for the manager named `name`.
void writeMonitorText(const char* name, uint32_t position, const char* text) {
  JSystemRegistryKey key;
  // A failed ASSERT in a helper leaves the helper alone, not the test that called it, so the test
  // goes on without the configured text.
  ASSERT_TRUE(key.create(HKEY_LOCAL_MACHINE, (monitorManagerRoot() + "\\" + name).c_str(), KEY_ALL_ACCESS));
  key.setDWORD("OsdPosition", position);
  key.setString("OsdText", text);
}

TEST_F(KVMMCycleRunTest, AUserBackupShowsTheBackupNoticeAwayFromTheMonitorsText) {
  const struct {
    uint32_t position;  // 0: no text configured
    const char* text;
    // The notice goes to the bottom left unless the monitor's text is in the way. Position 7 moves
    // it to the top and position 1 does not. Position 8 comes with an empty text, which counts as
    // no text, so the bottom stays free.
    int32_t line;
  } cases[] = {{0, "", KVMMOsd::kBottom},
               {7, "Lobby %T", KVMMOsd::kTop},
               {1, "Lobby %T", KVMMOsd::kBottom},
               {8, "", KVMMOsd::kBottom}};
  SoftSource main(1), backup(2);
  // This text lies away from both notice lines. Were the main source's texts copied to a user
  // backup, the count of one below would fail.
  main.source.addOsd(KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kMiddle, "main text", 3, 6, 0, 18));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "monitor text at " << c.position << ": " << c.text);
    // A new name in each pass keeps a monitor text written for an earlier row from reaching the
    // next manager. The text is written before the manager is made, so it is there however early
    // it is read.
    const std::string name = "wall " + std::to_string(++n);
    if (c.position != 0) writeMonitorText(name.c_str(), c.position, c.text);
    auto manager = make(name.c_str());
    Item item(main.source, backup.source, KVMMSource());
    // The text is put exactly where the notice is expected, so the notice has to replace it and
    // one text remains.
    item.backup.addOsd(KVMMOsd(KVMMOsd::kLeft, c.line, "replaced", 3, 6, 0, 18));
    item.switchToBackup(manager.get(), kPal);
    EXPECT_TRUE(item.isOnBackup());
    // The notice has changed the backup's texts by now, so this also shows that equals does not
    // compare texts.
    EXPECT_TRUE(item.backup.equals(backup.source)) << "a user backup keeps its description";
    ASSERT_EQ(1u, item.backup.osdCount());
    const KVMMOsd notice = item.backup.osds().at(0);
    EXPECT_EQ("Backup (" + std::string(main.source.getName()) + ")", notice.text());
    EXPECT_EQ(KVMMOsd::kLeft, notice.x());
    EXPECT_EQ(c.line, notice.y());
    EXPECT_EQ(5u, notice.textColor());
    EXPECT_EQ(6u, notice.backColor());
    EXPECT_EQ(kNoticeTransparency, notice.backTransparency());
    EXPECT_EQ(18u, notice.textSize());

    item.switchToBackup(manager.get(), kPal);
    EXPECT_EQ(1u, item.backup.osdCount()) << "only a switch from main prepares the backup";
  }
}

TEST_F(KVMMCycleRunTest, AnEmptyBackupBecomesThePresetOfTheFailedSourcesKind) {
  auto manager = make();  // opens board channel 1; channel 2 stays closed
  ASSERT_TRUE(KorvaneChannel::isOpen(1));
  ASSERT_FALSE(KorvaneChannel::isOpen(2));
  const struct {
    int32_t kind;
    int32_t board;
    uint32_t level;
    // A local source is split by the state of its channel: board 1 is open and board 2 closed. A
    // soft source shares the network family, and the network row asks for level 2, which is handed
    // on to selectPreset.
    PresetFamily family;
  } cases[] = {
      {SharedCam::kLocal, 1, 0, PresetFamily::kOpenChannel}, {SharedCam::kLocal, 2, 0, PresetFamily::kClosedChannel},
      {SharedCam::kFile, 0, 0, PresetFamily::kFile},         {SharedCam::kNetwork, 0, 2, PresetFamily::kNetwork},
      {SharedCam::kSoft, 0, 0, PresetFamily::kNetwork},
  };
  SoftSource soft(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", board " << c.board);
    KVMMSource main;
    if (c.kind == SharedCam::kSoft) {
      main = soft.source;
    } else {
      SharedCam::CameraDesc desc;
      desc.setType(c.kind);
      desc.setBoard(c.board);
      desc.setHost("cam-2.site");
      desc.setPort(5000);
      desc.setFileName("C:\\records\\door.asf");
      desc.setTemporalLevel(c.level);
      main.setFromDesc(desc, 4000, 0, 0);
    }
    main.addOsd(KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kTop, "door", 3, 6, 0, 18));
    Item item(main, KVMMSource(), KVMMSource());
    // The manager was made with kPal and the switch is given kNtsc. The preset expected below is
    // the one for kNtsc, so the argument of the call decides.
    item.switchToBackup(manager.get(), kNtsc);

    const KVMMSource& preset = selectPreset(c.family, static_cast<int32_t>(c.level), kNtsc);
    EXPECT_TRUE(item.backup.equals(preset)) << "the family's preset for the output's format";
    EXPECT_STREQ(preset.getName(), item.backup.getName());
    // A preset backup takes over the main source's texts and gets no backup notice, in contrast to
    // a user backup.
    ASSERT_EQ(1u, item.backup.osdCount());
    EXPECT_STREQ("door", item.backup.osds().at(0).text()) << "the main source's texts";

    // The extra text tells the two possible origins apart: texts taken from the backup would give
    // the fallback two, texts from the main source give it one.
    item.backup.addOsd(KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kBottom, "only on the backup", 3, 6, 0, 18));
    item.switchToFallback(manager.get(), kNtsc);
    EXPECT_TRUE(item.isOnFallback());
    EXPECT_TRUE(item.fallback.equals(preset)) << "a preset backup is shown again";
    EXPECT_EQ(1u, item.fallback.osdCount()) << "with the main source's texts";
  }
}

TEST_F(KVMMCycleRunTest, AFailedUserBackupFallsBackToThePresetOfItsKind) {
  auto manager = make();
  SoftSource main(1), backup(2);
  Item item(main.source, backup.source, KVMMSource());
  // The fallback is prepared when the item leaves its backup. Coming straight from main, it is
  // selected as it stands, which here means empty.
  item.switchToFallback(manager.get(), kPal);
  EXPECT_TRUE(item.isOnFallback()) << "from main straight to the fallback source";
  EXPECT_TRUE(item.fallback.isEmpty()) << "without preparation";

  // The item has to be on main again, because the backup is prepared, with its notice, on a switch
  // from main.
  item.selectMain();
  item.switchToBackup(manager.get(), kPal);
  item.switchToFallback(manager.get(), kPal);
  const KVMMSource& preset = selectPreset(PresetFamily::kNetwork, 0, kPal);
  EXPECT_TRUE(item.fallback.equals(preset)) << "a soft backup's family";
  // After a user backup the texts come from the backup, so the fallback shows the notice that
  // names the main source. After a preset backup they come from the main source.
  ASSERT_EQ(1u, item.fallback.osdCount());
  EXPECT_EQ("Backup (" + std::string(main.source.getName()) + ")", item.fallback.osds().at(0).text())
      << "the backup's texts";
}

}  // namespace
