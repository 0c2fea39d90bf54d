// The channel manager on a simulated second-generation board: construction and its failure, the
// status record, the date and time formats, the overflow rule of the scheduler queue, status
// requests, and the link notifications that become link messages.
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kvapi/kvstream/boards/KorvaneChannel.h"
#include "kvapi/kvstream/boards/KorvaneChannel_test_hooks.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/sysinfo/JEventLogRecord.h"
#include "platform/boards/SimulatedKorvane2Device.h"
#include "platform/kernel/pointerkeys.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelStatus.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLogger.h"
#include "tests/support/BoardTestSupport.h"
#include "tests/support/ThrownText.h"
#include "tests/support/eventlog_fixture.h"

namespace {

// Channels count from 1, so 1 and 2 have a board and kChannels + 1, that is 3, is the one without.
constexpr int kChannels = 2;
constexpr const char* kServicesKey = "SOFTWARE\\Korvane\\Zarivuzeravi Vorevodu";

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The caller
// must keep offset + 4 within the record, as nothing is checked here.
int32_t wordAt(const uint8_t* record, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

class KVMMChannelManagerTest : public EventLogTest {
 protected:
  void SetUp() override {
    EventLogTest::SetUp();
    // The source name equals the name given to the logger below, which lets overflowRecords() find
    // the manager's events in the Application log.
    registerSource(u"Application", u"Monitor Manager", "MessageId=1\n%1\n.\n");
    devices = kvboards::installKorvane2Board(kChannels);
  }
  // A test's local managers are already destroyed when this runs, so table and board can go. Some
  // tests never create the table and one destroys it itself, so destroying it must also work when
  // there is none.
  void TearDown() override {
    destroyChannelStatusTable();
    kvboards::removeKorvane2Board(kChannels);
    kvtest::resetDetectedBoardKind();
    EventLogTest::TearDown();
  }

  // The manager gets the addresses of the fixture's logger and trace mask and so must not outlive
  // the fixture. The 50 is the value that noticeTransparency() gives back.
  std::unique_ptr<KVMMChannelManager> make(int32_t channel, const char* name = "North wall") {
    // Administration port 0: no service (fixed ports would collide between test runs).
    return std::make_unique<KVMMChannelManager>(&logger, name, channel, 0, 1, 50, 4614, "", false, &traceMask,
                                                "test channel");
  }
  // A null format leaves its value absent from the key, which is a different case from an empty
  // string.
  void setFormats(const char* date, const char* time) {
    JSystemRegistryKey key;
    key.create(HKEY_LOCAL_MACHINE, kServicesKey, KEY_ALL_ACCESS);
    if (date != nullptr) key.setString("DateFormat", date);
    if (time != nullptr) key.setString("TimeFormat", time);
  }
  // Counts the overflow events in the whole Application log, whatever else was recorded there. The
  // reader hands out raw pointers, so each record is deleted here whether it counts or not.
  size_t overflowRecords() {
    std::vector<JEventLogRecord*> raw;
    JEventLogger reader;
    reader.readRecords(raw, "Application", nullptr, -1);
    size_t count = 0;
    for (JEventLogRecord* record : raw) {
      if (record->getEventID() == KVMMObject::KVMMLogger::kQueueOverflowEvent) ++count;
      delete record;
    }
    return count;
  }

  ScopedBoardRing ring{8192};
  std::vector<std::shared_ptr<kvboards::SimulatedKorvane2Device>> devices;
  KVMMObject::KVMMLogger logger{"Monitor Manager"};
  uint32_t traceMask = 0;
};

TEST_F(KVMMChannelManagerTest, AChannelWithoutABoardFailsAndLeavesNothingOpen) {
  EXPECT_EQ("No Korvane driver was found!", thrownText([&] { make(kChannels + 1); }));
  // A constructor that throws never gets its destructor run, so it has to close by itself whatever
  // it had opened before failing.
  EXPECT_EQ(0, KorvaneChannel::count()) << "no board channel stays open";
}

TEST_F(KVMMChannelManagerTest, KeepsItsStatusRecordWhileItExists) {
  createChannelStatusTable(kChannels);
  uint8_t* record = channelStatusRecord(2);
  ASSERT_NE(nullptr, record);
  // The record is filled with a nonzero pattern, so the zeros checked below can only come from the
  // constructor.
  std::memset(record, 0x7F, kChannelStatusRecordSize);
  {
    auto manager = make(2, "North wall");
    // The word at 0 is 2 while this manager exists and 1 after it is gone. The name starts at 4
    // and has 256 bytes up to the word at 260, and everything from 264 on starts as zero.
    EXPECT_EQ(2, wordAt(record, 0));
    EXPECT_STREQ("North wall", reinterpret_cast<const char*>(record + 4));
    EXPECT_EQ(0, wordAt(record, 260));
    for (size_t i = 264; i < kChannelStatusRecordSize; ++i) ASSERT_EQ(0, record[i]) << "byte " << i;
    EXPECT_EQ(2, manager->boardChannelNumber());
    EXPECT_TRUE(manager->hasOsdBoard());
    EXPECT_EQ("KVMMChannelManager - on tcp port=0, on channel=2", manager->JThread::getName());
    EXPECT_EQ(50, manager->noticeTransparency());
    EXPECT_FALSE(manager->hasDefault());
  }
  // The record belongs to the table and not to the manager, so it can still be read after the
  // manager's block has ended.
  EXPECT_EQ(1, wordAt(record, 0));
  EXPECT_EQ(0, KorvaneChannel::count());
  EXPECT_EQ(nullptr, channelStatusRecord(kChannels + 1));

  destroyChannelStatusTable();
  auto without = make(1);  // no table: no record is written
  EXPECT_EQ(nullptr, channelStatusRecord(1));
}

TEST_F(KVMMChannelManagerTest, ReadsTheDateAndTimeFormatsInOrder) {
  const struct {
    const char* date;
    const char* time;
    // False leaves the whole key missing, as opposed to a key that merely lacks a value.
    bool key;
    const char* expectedDate;
    const char* expectedTime;
  } cases[] = {
      {"%d.%m.%Y", "%H-%M", true, "%d.%m.%Y", "%H-%M"},
      {nullptr, "%H-%M", true, "%m/%d/%y", "%h:%m:%s"},  // a missing date format stops the reading
      {"%d.%m.%Y", nullptr, true, "%d.%m.%Y", "%h:%m:%s"},
      {nullptr, nullptr, false, "%m/%d/%y", "%h:%m:%s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.date ? c.date : "-") << " " << (c.time ? c.time : "-"));
    // Every row starts without the key. Otherwise the DateFormat of the first row would still be
    // there in the second, which needs it missing.
    JSystemRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, kServicesKey);
    if (c.key) setFormats(c.date, c.time);
    auto manager = make(1);
    EXPECT_EQ(c.expectedDate, manager->dateFormat());
    EXPECT_EQ(c.expectedTime, manager->timeFormat());
  }
}

TEST_F(KVMMChannelManagerTest, BeyondElevenQueuedMessagesOnlyResetsAreQueued) {
  auto manager = make(1);
  JAutoLock busy(manager->schedulerLock());  // the scheduler takes nothing out meanwhile
  for (int i = 0; i < 11; ++i) manager->postMessage(new SchedulerMessage(SchedulerMessage::PAUSE_CYCLE, 0));
  EXPECT_EQ(11u, manager->schedulerQueue().size());
  EXPECT_EQ(0u, overflowRecords());

  // This is the twelfth message: it finds eleven queued and is dropped, and so is the next one.
  // The size stays at 11.
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, 0));
  manager->postMessage(new SchedulerMessage(SchedulerMessage::SET_OSD, 0));
  EXPECT_EQ(11u, manager->schedulerQueue().size()) << "ordinary messages are dropped";
  EXPECT_EQ(1u, overflowRecords()) << "one record for two drops within 5 s";

  // These three types pass the limit, so the queue grows from 11 to 14.
  for (int32_t type : {SchedulerMessage::RESET_CARD, SchedulerMessage::REHASH, SchedulerMessage::RESTORE_DEFAULT})
    manager->postMessage(new SchedulerMessage(type, 0));
  EXPECT_EQ(14u, manager->schedulerQueue().size());
}

TEST_F(KVMMChannelManagerTest, StatusRequestsAreAnsweredOrTimeOut) {
  auto manager = make(1);
  KVMMCycle cycle("lobby", 3, 1000, false);
  {
    JAutoLock busy(manager->schedulerLock());  // the scheduler cannot answer meanwhile
    EXPECT_FALSE(manager->getStatus(cycle, new SchedulerMessage(), 50)) << "nobody answers";
  }
  // The cycle went in named "lobby", so a request that times out resets the caller's cycle instead
  // of leaving the old content.
  EXPECT_TRUE(cycle.isNoCycle());

  // The timed-out request must be out of the queue first. Otherwise the pop below could take it in
  // place of the new one.
  ASSERT_TRUE(waitUntil([&] { return manager->schedulerQueue().size() == 0; }));
  // Standing in for the scheduler's answer: take and fill the request under the scheduler lock.
  KVMMCycle answer("entrance", 2, 5000, false);
  {
    JAutoLock busy(manager->schedulerLock());
    bool answered = false;
    KVMMCycle out("before", 1, 1, false);
    // getStatus() blocks until it is answered, so it needs a thread of its own while this one
    // holds the scheduler lock and plays the scheduler.
    std::thread requester([&] { answered = manager->getStatus(out, new SchedulerMessage(), 5000); });
    ASSERT_TRUE(waitUntil([&] { return manager->schedulerQueue().size() == 1; }));
    SchedulerMessage* request = manager->schedulerQueue().pop();  // as the scheduler takes it
    ASSERT_EQ(SchedulerMessage::GET_STATUS, request->type);
    // The cycle is filled in before the flag is set, because the requester may read it as soon as
    // it wakes. The message's value carries the address of that flag.
    request->cycle = answer;
    reinterpret_cast<JFlag*>(request->value)->set();
    // The other thread writes both answered and out, so they may be read only after the join.
    requester.join();
    EXPECT_TRUE(answered);
    EXPECT_STREQ("entrance", out.getName());
  }
  EXPECT_TRUE(waitUntil([&] { return manager->schedulerQueue().size() == 0; }))
      << "the scheduler deletes the answered request";
}

TEST_F(KVMMChannelManagerTest, LinkNotificationsBecomeLinkMessages) {
  auto manager = make(1);
  // With the lock held the scheduler does not take link messages out, so the queue sizes below are
  // exact.
  JAutoLock busy(manager->schedulerLock());
  KVMMActivationContext activation;
  KVMMSource source;
  activation.source = &source;
  // The notifications carry a 32-bit word, which cannot hold every pointer. A key stands for the
  // context's address instead, and the manager turns it back into the pointer.
  uint32_t word = kvkernel::keyFromPointer(&activation);

  EXPECT_TRUE(manager->linkDown(nullptr, nullptr));
  manager->linkUp(nullptr, nullptr);
  EXPECT_EQ(0u, manager->linkQueue().size()) << "without a context nothing is queued";

  // The three spellings show that the text is compared without regard to case. The context is
  // valid here, so it is the text alone that keeps the queue empty.
  for (const char* text : {"Switching Source", "switching source", "SWITCHING SOURCE"}) {
    JTextError error(text);
    EXPECT_TRUE(manager->linkDown(&error, &word));
  }
  EXPECT_EQ(0u, manager->linkQueue().size()) << "a source switch only resets the output";

  JTextError lost("no sync");
  EXPECT_TRUE(manager->linkDown(&lost, &word));
  manager->linkUp(nullptr, &word);
  ASSERT_EQ(2u, manager->linkQueue().size());
  // Messages come out in the order of the notifications, and a popped message belongs to the
  // caller, hence the deletes below.
  SchedulerMessage* down = manager->linkQueue().pop();
  SchedulerMessage* up = manager->linkQueue().pop();
  EXPECT_EQ(SchedulerMessage::LINK_DOWN, down->type);
  EXPECT_EQ(SchedulerMessage::LINK_UP, up->type);
  // The message holds the context's address itself, no longer the key.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&activation), down->value);
  EXPECT_TRUE(down->cycle.isNoCycle());
  delete down;
  delete up;
  // The key is withdrawn while the context still exists, so that no key is left for a dead local
  // object.
  kvkernel::revokePointerKey(word);
}

TEST_F(KVMMChannelManagerTest, ClosingASourceDropsItsLinkMessagesAndItsContext) {
  auto manager = make(1);
  JAutoLock busy(manager->schedulerLock());
  const std::vector<uint8_t> frame(64, 9);
  SharedCam::CameraDesc desc;
  desc.setType(SharedCam::kSoft);
  desc.setStreamInfo(SharedCam::buildVideoStreamInfo(4614, kCodecKvv1, 0));
  desc.addFrame(frame.data(), static_cast<uint32_t>(frame.size()), 0);
  KVMMSource soft;
  soft.setFromDesc(desc, KVMMSource::kNoLimit, 0, 0);
  // Main and backup are copies of one source, so only their addresses tell them apart. The
  // contexts below therefore carry a pointer to the one they are about.
  KVMMCycle::cycleSource item(soft, soft, KVMMSource());
  const size_t cameras = SharedCam::registeredCount();  // the output's idle picture, once presets exist
  // Each context points into item, so both sources have to be closed before item goes out of
  // scope.
  item.main.open(manager->notifier(), new KVMMActivationContext{&item, &item.main, item.main}, false, false);
  item.backup.open(manager->notifier(), new KVMMActivationContext{&item, &item.backup, item.backup}, false, false);
  ASSERT_EQ(2u, manager->linkQueue().size()) << "each camera told its state at once";

  // Of the two queued messages only the one about the main source goes. Queued messages refer to
  // contexts by address, so one left behind would point to a context that closing has dropped.
  manager->closeSource(item.main, true);
  ASSERT_EQ(1u, manager->linkQueue().size());
  EXPECT_EQ(&item.backup, reinterpret_cast<KVMMActivationContext*>(manager->linkQueue().front()->value)->source);
  EXPECT_FALSE(item.main.isOpen());
  manager->closeDynamicSource(item.backup);
  EXPECT_EQ(0u, manager->linkQueue().size());
  EXPECT_EQ(cameras, SharedCam::registeredCount());
}

TEST(KVMMLinkQueue, KeepsPostingOrderAndRemovesByMessageOrAge) {
  KVMMLinkQueue queue;
  std::vector<SchedulerMessage*> posted;
  for (int i = 0; i < 4; ++i) {
    // Even indexes are LINK_DOWN and odd ones LINK_UP. The sequence numbers rise in the order of
    // creation, which removeOlderThan() relies on.
    posted.push_back(new SchedulerMessage(i % 2 ? SchedulerMessage::LINK_UP : SchedulerMessage::LINK_DOWN, i));
    queue.push(posted.back());
  }
  EXPECT_EQ(posted[0], queue.front());
  // With true the queue also deletes the message. With false, as for posted[3] below, it only
  // unlinks it and the caller deletes it.
  EXPECT_TRUE(queue.remove(posted[1], true));
  EXPECT_FALSE(queue.remove(posted[1], true)) << "no longer queued";
  // Messages 0, 2 and 3 are queued at this point. Only number 0 is strictly older than number 2,
  // so two remain and number 2 is at the front.
  queue.removeOlderThan(posted[2]->sequence);
  EXPECT_EQ(2u, queue.size());
  SchedulerMessage* first = queue.pop();
  EXPECT_EQ(posted[2], first);
  delete first;
  EXPECT_TRUE(queue.remove(posted[3], false));
  delete posted[3];
  // An empty queue gives null at once instead of waiting for a message.
  EXPECT_EQ(nullptr, queue.pop());

  // The four pushes above have already used up four of the semaphore's releases, and removing
  // messages gave none back. Of these kCapacity + 1 pushes, kCapacity - 4 are accepted and the
  // last five refused.
  for (int i = 0; i < KVMMLinkQueue::kCapacity + 1; ++i) queue.push(new SchedulerMessage(SchedulerMessage::LINK_UP, 0));
  EXPECT_EQ(static_cast<size_t>(KVMMLinkQueue::kCapacity) - 4, queue.size())
      << "the semaphore, released per push and never taken here, refuses beyond its maximum";
  queue.clear();
  EXPECT_EQ(0u, queue.size());
}

// Both queues of a channel manager remove the same way; messages other than link messages are
// never taken for link messages.
template <class Queue>
void checkRemovalAboutSourcesAndItems() {
  const KVMMSource none;
  // The second item is a copy of the first with equal content, so removal has to match by address
  // and not by value.
  KVMMCycle::cycleSource one(none, none, none), two(one);
  KVMMActivationContext about[] = {
      {&one, &one.main, one.main}, {&one, &one.backup, one.backup}, {&two, &two.main, two.main}};
  // With others false the matching messages go, with others true the link messages that do not
  // match. By source and others, for example, the contexts of one.backup and two.main go, and of
  // four messages two are left.
  const struct {
    bool bySource, others;
    size_t left;
  } cases[] = {{true, false, 3}, {true, true, 2}, {false, false, 2}, {false, true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "by source " << c.bySource << ", others " << c.others);
    Queue queue;
    for (auto& context : about)
      queue.push(new SchedulerMessage(SchedulerMessage::LINK_DOWN, reinterpret_cast<uintptr_t>(&context)));
    // This message has no context, its value being 0. It must survive every row, and its value
    // must not be followed as a pointer.
    queue.push(new SchedulerMessage(SchedulerMessage::SET_OSD, 0));
    if (c.bySource)
      queue.removeAboutSource(&one.main, c.others);
    else
      queue.removeAboutItem(&one, c.others);
    EXPECT_EQ(c.left, queue.size());
  }
  Queue queue;
  queue.push(new SchedulerMessage(SchedulerMessage::PAUSE_CYCLE, 0));
  auto* kept = new SchedulerMessage(SchedulerMessage::PAUSE_CYCLE, 0);  // numbered after the first
  queue.push(kept);
  queue.push(new SchedulerMessage(SchedulerMessage::PAUSE_CYCLE, 0));
  // Only the first message is older than the kept one. The kept message itself stays and comes to
  // the front, with the third behind it.
  queue.removeOlderThan(kept->sequence);
  EXPECT_EQ(kept, queue.front());
  EXPECT_TRUE(queue.remove(kept, true));
  EXPECT_EQ(1u, queue.size());
  queue.clear();
  EXPECT_EQ(0u, queue.size());
}

TEST(KVMMLinkQueue, RemovesTheMessagesAboutASourceOrAnItem) { checkRemovalAboutSourcesAndItems<KVMMLinkQueue>(); }

// The template calls the same members on both queue types, so a change to the removal rules or
// signatures of one has to be made in the other as well.
TEST(SchedulerQueueRemoval, RemovesTheMessagesAboutASourceOrAnItem) {
  checkRemovalAboutSourcesAndItems<SchedulerQueue>();
}

}  // namespace
