// Cycle items at run time without a monitor: the dwell count against the recorded mark, the
// connection status codes and the switch requests waiting for them, texts and description keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvutils/core/JMutex.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/surveillance/KVService/KVMonitorManager/SoftSource.h"

namespace {

using Item = KVMMCycle::cycleSource;
using Receiver = KVMMCycle::cycleSource::ShortConnectionStatusReceiver;

constexpr int32_t kPal = 4614;

// gtest calls SetUpTestSuite once, before the first test of the suite, so the presets are in place
// when a test asks selectPreset for one.
class KVMMCycleItemTest : public ::testing::Test {
 protected:
  // Presets set apart from the empty source.
  static void SetUpTestSuite() { initPresets("SOFTWARE\\Korvane\\MonitorManager\\Service"); }
};

// The timeout of 0 makes the wait return at once, so checking a flag that was not set cannot hang
// the test.
bool isSet(const JFlag& flag) { return WaitForSingleObject(flag.handle, 0) == WAIT_OBJECT_0; }

// A source of `kind` with the fields the description keys show.
KVMMSource describedSource(int32_t kind) {
  // The fields are filled in whatever the kind is. A source of one kind therefore also carries the
  // host, channel and file of the others, and the info test can show that the kind decides which
  // keys appear.
  SharedCam::CameraDesc desc;
  desc.setType(kind);
  desc.setBoard(3);
  desc.setHost("cam-7.site");
  desc.setProto(4);
  desc.setPort(5120);
  desc.setFileName("D:\\records\\gate.asf");
  KVMMSource source;
  source.setFromDesc(desc, 2000, 0, 0);
  return source;
}

TEST_F(KVMMCycleItemTest, CountsTheDwellDownFromTheMarkWithoutMovingIt) {
  // The expected value is displayMs less the time since the mark, held at 0: 3000 - 1200 leaves
  // 1800, while 5000 ms after a 3000 ms mark gives 0 and must not wrap below zero in the unsigned
  // count.
  const struct {
    uint32_t displayMs;
    uint64_t sinceMarkMs;
    uint32_t expected;
  } cases[] = {{3000, 1200, 1800}, {3000, 5000, 0}, {3000, 3000, 0}, {800, 0, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.displayMs << " ms, " << c.sinceMarkMs << " ms after the mark");
    SoftSource main(1, c.displayMs);
    Item item(main.source, KVMMSource(), KVMMSource());
    const JTime before = JTime::now();
    item.restart();
    EXPECT_EQ(c.displayMs, item.remaining());
    EXPECT_GE(item.mark.value, before.value);

    // JTime values are in microseconds, hence the factor 1000 on the milliseconds of the table.
    item.mark = JTime(JTime::now().value - c.sinceMarkMs * 1000);
    const JTime mark = item.mark;
    const JTime called = JTime::now();
    item.update();
    // The count may end slightly below the expected value because the clock runs on during the
    // call. The extra 1 covers the part of a millisecond that the division drops: a call of 0.4 ms
    // gives callMs 1, so a result of 1799 still passes for 1800.
    const uint64_t callMs = (JTime::now().value - called.value) / 1000 + 1;  // what the call itself may add
    EXPECT_LE(item.remaining(), c.expected);
    EXPECT_GE(item.remaining() + callMs, c.expected);
    EXPECT_EQ(mark.value, item.mark.value) << "the caller moves the mark";
  }
}

TEST_F(KVMMCycleItemTest, PausingStopsOnlyALimitedCount) {
  SoftSource limited(1, 3000), unlimited(2);
  Item counted(limited.source, KVMMSource(), KVMMSource());
  counted.pause();
  EXPECT_FALSE(counted.isRunning());
  // The mark goes back one second. An item that was counting would drop to 2000 at the update, so
  // 3000 proves that the paused state is checked.
  counted.mark = JTime(JTime::now().value - 1000000);
  counted.update();
  EXPECT_EQ(3000u, counted.remaining()) << "a paused item does not count";
  const JTime before = JTime::now();
  // Resuming takes a new mark. With the old one, the next update would charge the time spent in
  // the pause to the item.
  counted.resume();
  EXPECT_TRUE(counted.isRunning());
  EXPECT_GE(counted.mark.value, before.value);

  // The source made without a display time leaves the item at kNoLimit. Neither the old mark nor
  // the update may turn that into a finite count.
  Item endless(unlimited.source, KVMMSource(), KVMMSource());
  endless.mark = JTime(JTime::now().value - 1000000);
  endless.update();
  endless.pause();
  EXPECT_EQ(KVMMSource::kNoLimit, endless.remaining());
  EXPECT_TRUE(endless.isRunning()) << "without a limit there is nothing to pause";
}

TEST_F(KVMMCycleItemTest, AMarkAheadOfTheClockCountsNothing) {
  SoftSource main(1, 3000);
  Item item(main.source, KVMMSource(), KVMMSource());
  // 60000000 microseconds put the mark 60 s in the future. The negative elapsed time has to count
  // as none: the item keeps its 3000 ms and neither gains time nor runs out at once.
  item.mark = JTime(JTime::now().value + 60000000);  // the wall clock was set back after the mark
  item.update();
  EXPECT_EQ(3000u, item.remaining());
}

TEST_F(KVMMCycleItemTest, StoresTheEffectiveCodeAndReleasesWaitersByTheTable) {
  enum class Preset { kNone, kMain, kBackup, kFallback };
  // The table expects short codes 0, 1 and 2, so 9 shows that a status code left the stored short
  // status alone.
  constexpr int32_t kUnchanged = 9;
  const struct {
    int32_t code;
    Preset preset;
    int32_t status;
    int32_t shortStatus;
    // A waiter is released by codes 1, 3 and 5, with answers 0, 1 and 2. Code 2 sets the short
    // status to 0 but keeps the waiter. If the source a code refers to is a preset (main for 2 and
    // 3, backup for 4 and 5, fallback for 7), the code is stored as 1, which also releases. A
    // preset on another source changes nothing, as with code 3 and a preset backup, and code 12 is
    // stored as it is.
    bool released;
  } cases[] = {
      {1, Preset::kNone, 1, 0, true},
      {2, Preset::kNone, 2, 0, false},
      {3, Preset::kNone, 3, 1, true},
      {3, Preset::kMain, 1, 0, true},
      {2, Preset::kMain, 1, 0, true},
      {4, Preset::kNone, 4, kUnchanged, false},
      {5, Preset::kNone, 5, 2, true},
      {5, Preset::kBackup, 1, 0, true},
      {4, Preset::kBackup, 1, 0, true},
      {6, Preset::kNone, 6, kUnchanged, false},
      {7, Preset::kNone, 7, kUnchanged, false},
      {7, Preset::kFallback, 1, 0, true},
      {3, Preset::kBackup, 3, 1, true},
      {0, Preset::kNone, 0, kUnchanged, false},
      {12, Preset::kMain, 12, kUnchanged, false},
  };
  const KVMMSource& preset = selectPreset(PresetFamily::kIdle, 0, kPal);
  SoftSource user(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", preset " << static_cast<int>(c.preset));
    Receiver receiver;  // outlives the item, which releases what still waits
    Item item(c.preset == Preset::kMain ? preset : user.source, c.preset == Preset::kBackup ? preset : user.source,
              KVMMSource());
    item.fallback = c.preset == Preset::kFallback ? preset : user.source;
    item.shortStatus = kUnchanged;
    item.waiters.push_back(&receiver);

    item.setConnectionStatus(c.code);
    EXPECT_EQ(c.status, item.connectionStatus());
    EXPECT_EQ(c.shortStatus, item.shortStatus);
    EXPECT_EQ(c.released, item.waiters.empty());
    EXPECT_EQ(c.released, isSet(receiver));
    if (c.released) {
      EXPECT_EQ(c.shortStatus, receiver.status);
    }
  }
}

// A request blocked in waitShortStatus on its own thread. One still waiting at the end is released
// through `item` (null once the item is gone) so that the join cannot hang.
class BlockedRequest {
 public:
  // The thread takes the lock and never unlocks it itself, because waitShortStatus is expected to
  // give it back. The members are initialised in the order of their declaration, so the thread,
  // declared last, starts when the answer, item and lock are ready.
  BlockedRequest(Item& waitedOn, JMutex& itemLock)
      : item(&waitedOn), lock(itemLock), thread([this] {
          lock.lock();
          answer = item->waitShortStatus(lock);
        }) {}
  ~BlockedRequest() {
    // Status 1 releases waiters whichever sources are presets. It is set under the lock because
    // the waiter list is shared with the request's thread.
    if (!answered() && item != nullptr) {
      JAutoLock guard(lock);
      item->setConnectionStatus(1);
    }
    thread.join();
  }
  bool answered() const { return answer.load() != -1; }

  // It starts at -1, which is no short status, so any other value means answered. It is atomic
  // because the test polls it without taking the lock.
  std::atomic<int32_t> answer{-1};
  Item* item;

 private:
  JMutex& lock;
  std::thread thread;
};

TEST_F(KVMMCycleItemTest, ABlockedRequestWaitsForTheBackupAndLeavesTheLockFree) {
  SoftSource main(1), backup(2);
  Item item(main.source, backup.source, KVMMSource());
  JMutex lock;
  {
    BlockedRequest request(item, lock);
    // The predicate needs the lock itself, so seeing the waiter proves two things: the request is
    // in the list before a status is set, and it does not hold the lock while blocked.
    const bool queued = waitUntil([&] {
      JAutoLock guard(lock);
      return item.waiters.size() == 1;
    });
    EXPECT_TRUE(queued) << "the request gave the lock back while it waits";
    {
      JAutoLock guard(lock);
      item.setConnectionStatus(4);
    }
    // This check passes by running out of its limit, so the limit is kept small.
    EXPECT_FALSE(waitUntil([&] { return request.answered(); }, 50)) << "backup being opened: still waiting";
    {
      JAutoLock guard(lock);
      item.setConnectionStatus(5);
    }
    EXPECT_TRUE(waitUntil([&] { return request.answered(); }));
    EXPECT_EQ(2, request.answer.load());
  }
  // The request's thread has been joined at the end of the block above, so a lock it had kept
  // would still be taken here.
  EXPECT_TRUE(lock.tryLock()) << "the request does not keep the lock";
  lock.unlock();
}

TEST_F(KVMMCycleItemTest, AnItemThatGoesAwayAnswersItsWaitersWithZero) {
  SoftSource main(1);
  auto item = std::make_unique<Item>(main.source, KVMMSource(), KVMMSource());
  // The stored short status is 1, so an answer of 0 must come from the item's destruction and not
  // from the last stored value.
  item->shortStatus = 1;
  JMutex lock;
  BlockedRequest first(*item, lock), second(*item, lock);
  ASSERT_TRUE(waitUntil([&] {
    JAutoLock guard(lock);
    return item->waiters.size() == 2;
  }));
  {
    JAutoLock guard(lock);
    item.reset();
    // The pointers are cleared in the same locked block that destroys the item, so the destructors
    // of the two requests do not reach for it.
    first.item = second.item = nullptr;
  }
  EXPECT_TRUE(waitUntil([&] { return first.answered() && second.answered(); }));
  EXPECT_EQ(0, first.answer.load());
  EXPECT_EQ(0, second.answer.load());
}

TEST_F(KVMMCycleItemTest, TextsGoToTheChosenSourceAndTheCurrentSourcesAreCollected) {
  SoftSource main(1), backup(2);
  const KVMMOsd top(KVMMOsd::kLeft, KVMMOsd::kTop, "camera 1", 3, 6, 0, 18);
  vecOfOsd mainTexts;
  mainTexts.add(top);
  main.source.setOsds(mainTexts);
  Item item(main.source, backup.source, KVMMSource());

  item.addSourceOsd(false, KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kBottom, "first", 3, 6, 0, 18));
  item.addSourceOsd(false, KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kBottom, "second", 3, 6, 0, 18));
  ASSERT_EQ(1u, item.backup.osdCount()) << "a text at the same place is replaced";
  EXPECT_STREQ("second", item.backup.osds().at(0).text());
  EXPECT_EQ(1u, item.main.osdCount());

  vecOfOsd shown;
  // This text sits at the top left, where the main source has its own. The item's text takes its
  // place, so the list still holds one entry.
  shown.add(KVMMOsd(KVMMOsd::kLeft, KVMMOsd::kTop, "monitor", 3, 6, 0, 18));
  item.collectCurrentOsds(shown);
  ASSERT_EQ(1u, shown.size());
  EXPECT_STREQ("camera 1", shown.at(0).text());

  // The list is not cleared before the second collection: the backup's text at the bottom left
  // joins "camera 1" and makes two.
  item.current = Item::Current::kBackup;
  EXPECT_EQ(&item.backup, &item.currentSource());
  item.collectCurrentOsds(shown);
  ASSERT_EQ(2u, shown.size());
  EXPECT_STREQ("second", shown.at(1).text());

  item.clearSourceOsds(true);
  EXPECT_EQ(0u, item.main.osdCount());
  EXPECT_EQ(1u, item.backup.osdCount());
  item.selectMain();
  EXPECT_TRUE(item.isOnMain());
  EXPECT_FALSE(item.hasDynOsd());
}

TEST_F(KVMMCycleItemTest, InfoDescribesBothSourcesByTheirKind) {
  const struct {
    int32_t kind;
    int64_t type;
    std::vector<std::string> keys;
  } cases[] = {
      {SharedCam::kLocal, 0, {"main_channel"}},
      {SharedCam::kNetwork, 1, {"main_host", "main_port", "main_proto"}},
      {SharedCam::kFile, 2, {"main_file"}},
      {SharedCam::kSoft, -1, {}},
      {-1, -1, {}},
  };
  KVMMSource backup = describedSource(SharedCam::kNetwork);
  SharedCam::CameraDesc svc(backup.description());
  // The backup gets protocol 2 while the main source keeps 4, so a single pass checks two
  // translations: 2 is reported as 1 and 4 as 2.
  svc.setProto(2);
  backup.setFromDesc(svc, 2000, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    Item item(describedSource(c.kind), backup, KVMMSource());
    item.status = 5;
    JParams out;
    item.info(out);
    // These six names are expected for any main source, since the backup is a network source
    // throughout. The keys of the main kind are appended, then sorted to match getNames: a network
    // main source gives nine names in total.
    std::vector<std::string> expected = {"backup_host", "backup_port", "backup_proto",
                                         "backup_type", "main_type",   "status"};
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, out.getNames());

    int64_t value = 0;
    out.getInt64("main_type", value, true);
    EXPECT_EQ(c.type, value);
    out.getInt64("status", value, true);
    EXPECT_EQ(5, value);
    out.getInt64("backup_proto", value, true);
    EXPECT_EQ(1, value) << "svc";
    if (c.kind == SharedCam::kNetwork) {
      std::string host;
      out.getStdString("main_host", host, true);
      EXPECT_EQ("cam-7.site", host);
      out.getInt64("main_proto", value, true);
      EXPECT_EQ(2, value) << "ipm";
      out.getInt64("main_port", value, true);
      EXPECT_EQ(5120, value);
    } else if (c.kind == SharedCam::kLocal) {
      out.getInt64("main_channel", value, true);
      EXPECT_EQ(3, value);
    } else if (c.kind == SharedCam::kFile) {
      std::string file;
      out.getStdString("main_file", file, true);
      EXPECT_EQ("D:\\records\\gate.asf", file);
    }
  }
}

}  // namespace
