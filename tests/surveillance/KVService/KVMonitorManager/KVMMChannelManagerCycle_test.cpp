// The channel manager's current cycle: loading and unloading it with the status record and the
// output's label, and the file player of a shown recording.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kvapi/kvstream/core/ASFPlayer.h"
#include "surveillance/KVService/KVMonitorManager/KVMMPresets.h"
#include "surveillance/KVService/SecurityProvider/Video/SharedFileCam.h"
#include "tests/support/ASFTestFiles.h"
#include "tests/surveillance/KVService/KVMonitorManager/ChannelFixture.h"
#include "tests/surveillance/KVService/KVMonitorManager/SoftSource.h"

namespace {

constexpr const char* kChannelName = "East wall";

class KVMMChannelManagerCycleTest : public ChannelTest {
 protected:
  static void SetUpTestSuite() { initPresets(kServiceRoot); }
  void SetUp() override {
    ChannelTest::SetUp();
    // The status table must exist before the manager is made, because a manager made without one
    // writes no record for recordedCycleName() to read.
    createChannelStatusTable(kChannels);
    manager = makeChannel(1, kChannelName);
  }
  void TearDown() override {
    // The manager goes before the base fixture tears down. Left as a plain member it would outlive
    // that teardown, since gtest destroys the fixture object only after TearDown().
    manager.reset();
    ChannelTest::TearDown();
  }

  // Reads the NUL-terminated text at byte 268 of channel 1's record. It needs an existing table,
  // as the pointer is not checked for null.
  std::string recordedCycleName() { return reinterpret_cast<const char*>(channelStatusRecord(1) + 268); }

  std::unique_ptr<KVMMChannelManager> manager;
};

TEST_F(KVMMChannelManagerCycleTest, LoadingNamesTheCycleAndUnloadingLeavesTheChannelName) {
  SoftSource soft(0x21);
  JAutoLock busy(manager->schedulerLock());  // standing in for the scheduler thread
  auto empty = std::make_unique<KVMMCycle>("hall", 4, KVMMSource::kNoLimit, false);
  EXPECT_FALSE(manager->loadCycle(empty.get())) << "no items: stays the caller's";
  EXPECT_EQ(nullptr, manager->runningCycle());
  // A refused cycle still leaves its name in the record, although no cycle runs.
  EXPECT_EQ("hall", recordedCycleName());
  EXPECT_EQ(kChannelName, manager->outputStream()->label());

  // An accepted cycle passes to the manager, so this one is never deleted here.
  auto* lobby = new KVMMCycle("lobby", 4, KVMMSource::kNoLimit, false);
  lobby->addItem(soft.source, KVMMSource(), KVMMSource());
  ASSERT_TRUE(manager->loadCycle(lobby));
  EXPECT_EQ(lobby, manager->runningCycle());
  EXPECT_EQ(0, lobby->currentIndex());
  EXPECT_EQ(2, lobby->item(0).connectionStatus()) << "activated, its main source being opened";
  EXPECT_TRUE(lobby->item(0).main.sharedCamera() != nullptr);
  EXPECT_EQ("lobby", recordedCycleName());

  // Another label is set first. Otherwise the last check would also pass if unloading did not
  // touch the label.
  manager->outputStream()->setLabel("shown source");
  EXPECT_TRUE(manager->loadCycle(nullptr));
  EXPECT_EQ(nullptr, manager->runningCycle());
  EXPECT_EQ("", recordedCycleName());
  EXPECT_EQ(kChannelName, manager->outputStream()->label());
}

TEST_F(KVMMChannelManagerCycleTest, TheCurrentPlayerIsTheShownRecordingsPlayer) {
  asftest::ScratchDir dir;
  const std::string path = dir.file("door.asf");
  asftest::record(path, asftest::script(6, 6));
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kFile);
  desc.setFileName(path.c_str());
  KVMMSource recording;
  recording.setFromDesc(desc, KVMMSource::kNoLimit, 0, 0);
  SoftSource soft(0x22);

  KVMMCycle cycle("records", 4, KVMMSource::kNoLimit, false);
  cycle.addItem(recording, KVMMSource(), KVMMSource());
  cycle.addItem(soft.source, KVMMSource(), KVMMSource());
  // Here the scheduler thread itself does the loading, so the test must not hold its lock while
  // waiting. Each poll takes the lock only for its own look.
  manager->postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, cycle, 0));
  ASSERT_TRUE(waitUntil([&] {
    JAutoLock busy(manager->schedulerLock());
    const KVMMCycle* running = manager->runningCycle();
    // The running cycle is null until the scheduler has handled the message. A freshly loaded item
    // shows status 2, as in the test above, so the wait is for the later 3.
    return running != nullptr && running->item(0).connectionStatus() == 3;
  }));
  ASFPlayer* player = nullptr;
  std::string name;
  {
    JAutoLock busy(manager->schedulerLock());
    manager->currentPlayer(player, name);
    const KVMMSource& shown = manager->runningCycle()->item(0).main;
    ASSERT_NE(nullptr, player);
    // The cast holds because item 0 was built from a kFile description.
    EXPECT_EQ(static_cast<SharedFileCam*>(shown.sharedCamera())->getPlayer(), player);
    EXPECT_EQ(shown.getName(), name);
  }

  // The looping file's end-of-file wake-ups change nothing; the scheduler goes on.
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, 1, true));
  ASSERT_TRUE(waitUntil([&] {
    JAutoLock busy(manager->schedulerLock());
    return manager->runningCycle()->currentIndex() == 1;
  }));
  {
    JAutoLock busy(manager->schedulerLock());
    // Both variables still hold the recording's values, so the null and the empty name below prove
    // that the call overwrites them.
    manager->currentPlayer(player, name);
  }
  EXPECT_EQ(nullptr, player) << "a generated source has no player";
  EXPECT_EQ("", name);
  manager.reset();  // it shows the soft source: it goes first
}

}  // namespace
