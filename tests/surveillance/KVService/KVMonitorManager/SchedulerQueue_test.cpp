// Scheduler messages and their queue: names, numbering, ordering, and a full queue.
#include "surveillance/KVService/KVMonitorManager/SchedulerQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "tests/support/LogCapture.h"

namespace {

// Checks how scheduler messages rank and how their queue hands them out. A message gets its
// priority from its cycle, and a default cycle gives 0xFFFFFFFF, which ranks above the custom
// priorities used here. Equal priorities are settled by the sequence number taken at construction,
// so the order in which messages are built matters, not the order of the pushes. The queue takes
// raw pointers from push, and whoever pops a message owns it.
KVMMCycle cycleOfPriority(uint32_t priority) { return KVMMCycle("custom", priority, KVMMSource::kNoLimit, false); }

TEST(SchedulerMessage, TypeNames) {
  const struct {
    int32_t type;
    const char* name;
  } cases[] = {{-1, "NULL_TYPE"},      {0, "LOAD_CYCLE"}, {4, "LINK_UP"}, {11, "DELETE_MESSAGE"},
               {16, "SET_OSD_FORMAT"}, {17, "UNKNOWN"},   {-2, "UNKNOWN"}};
  for (const auto& c : cases) EXPECT_STREQ(c.name, SchedulerMessage::typeName(c.type)) << c.type;
  EXPECT_STREQ("NULL_TYPE", SchedulerMessage().typeName());
}

TEST(SchedulerMessage, DefaultsAndArguments) {
  const SchedulerMessage plain;
  EXPECT_EQ(-1, plain.type);
  EXPECT_TRUE(plain.cycle.isNoCycle());
  EXPECT_EQ(0xFFFFFFFFu, plain.cycle.getPriority());
  EXPECT_EQ(0u, plain.value);
  EXPECT_TRUE(plain.osd.isUnset());
  EXPECT_EQ(-1, plain.index);
  EXPECT_TRUE(plain.flag);

  const SchedulerMessage osd(SchedulerMessage::ADD_SOURCE_OSD, 3, false, KVMMOsd::fromText("Gate"));
  EXPECT_EQ(3, osd.index);
  EXPECT_FALSE(osd.flag);
  EXPECT_STREQ("Gate", osd.osd.text());

  const SchedulerMessage load(SchedulerMessage::LOAD_CYCLE, cycleOfPriority(5), 9);
  EXPECT_EQ(5u, load.cycle.getPriority());
  EXPECT_EQ(9u, load.value);
  // The three messages were built in the order plain, osd, load, and their numbers must rise the
  // same way.
  EXPECT_GT(load.sequence, osd.sequence);
  EXPECT_GT(osd.sequence, plain.sequence);

  const SchedulerMessage copy(load);
  // A copy keeps the number instead of drawing a new one. It therefore ties with its source,
  // neither before nor after it.
  EXPECT_EQ(load.sequence, copy.sequence);
  EXPECT_TRUE(SchedulerMessage::equals(copy, load));
  EXPECT_TRUE(SchedulerMessage::beforeOrEqual(copy, load));
  EXPECT_FALSE(SchedulerMessage::before(copy, load));
}

TEST(SchedulerMessage, OrderByPriorityThenAge) {
  const SchedulerMessage older(SchedulerMessage::REHASH, 0);
  const SchedulerMessage newer(SchedulerMessage::REHASH, 0);
  const SchedulerMessage low(SchedulerMessage::LOAD_CYCLE, cycleOfPriority(4), 0);
  // "Before" means ranked lower: with equal priority the newer message is before the older one and
  // leaves the queue later.
  EXPECT_TRUE(SchedulerMessage::before(newer, older));
  EXPECT_TRUE(SchedulerMessage::after(older, newer));
  EXPECT_TRUE(SchedulerMessage::before(low, newer));  // -1 is the highest priority
  EXPECT_TRUE(SchedulerMessage::afterOrEqual(newer, low));
}

std::vector<uintptr_t> drain(SchedulerQueue& queue) {
  std::vector<uintptr_t> values;
  // Allows one pop more than the capacity, so a full queue is emptied up to its null and a pop
  // that never returned null could not hang the test. The unique_ptr frees each message once its
  // value is read.
  for (int i = 0; i <= SchedulerQueue::kCapacity; ++i) {
    std::unique_ptr<SchedulerMessage> message(queue.pop());
    if (!message) break;
    values.push_back(message->value);
  }
  return values;
}

TEST(SchedulerQueue, HighestPriorityFirstThenOldestFirst) {
  SchedulerQueue queue;
  auto* first = new SchedulerMessage(SchedulerMessage::RESET_CARD, 1);
  auto* second = new SchedulerMessage(SchedulerMessage::RESET_CARD, 2);
  auto* four = new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, cycleOfPriority(4), 4);
  auto* five = new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, cycleOfPriority(5), 5);
  queue.push(four);
  queue.push(second);
  queue.push(first);
  // front() only looks: the same message still comes out first in the drain below.
  EXPECT_EQ(first, queue.front());
  queue.push(five);  // built last: overtakes priority 4, not -1
  EXPECT_EQ((std::vector<uintptr_t>{1, 2, 5, 4}), drain(queue));
  EXPECT_EQ(nullptr, queue.front());
}

TEST(SchedulerQueue, AFullQueueDropsTheMessage) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%m %c");
  SchedulerQueue queue;
  for (int i = 0; i < SchedulerQueue::kCapacity; ++i) queue.push(new SchedulerMessage(SchedulerMessage::REHASH, i));
  queue.push(new SchedulerMessage(SchedulerMessage::REHASH, 1000));
  EXPECT_EQ(5u, capture->linesContaining("Exception CATCH").size());
  const std::vector<uintptr_t> values = drain(queue);
  ASSERT_EQ(100u, values.size());
  // Values 0 to 99 were queued with equal priority and leave oldest first. A last value of 99
  // shows that 1000, pushed onto the full queue, was dropped and displaced nothing.
  EXPECT_EQ(99u, values.back());
  // Every queued message was counted once.
  for (int i = 0; i < SchedulerQueue::kCapacity; ++i)
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(queue.semaphore().handle, 0)) << i;
  // The drain did not use up the semaphore, so its 100 counts were still there for the loop above.
  // The dropped push must have added none, and the 101st wait times out.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(queue.semaphore().handle, 0));
}

}  // namespace
