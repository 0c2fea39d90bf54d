// SchedulerQueue.h - the bounded priority queue of one scheduler (KVMMChannelManager's
// SchedulerQueue): messages (SchedulerMessage.h) from the highest priority to the lowest and,
// within one priority, from the oldest to the newest, at most 100 of them.
//
// The queue owns what it holds. A counting semaphore (0 to 100) is released once per queued
// message; the consumer waits on it before it pops. A push into a full queue is tried five
// times, 10 ms apart (each failure logged as "Exception CATCH"), and the message is then
// destroyed without the caller learning of it.
//
// Thread safety: any thread may push; one consumer waits and pops. The lock is held only for the
// insertion or removal itself.
#pragma once

#include <cstddef>
#include <functional>
#include <list>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JSemaphore.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"

class SchedulerQueue {
 public:
  static constexpr int32_t kCapacity = 100;

  // Where a pushed message goes: by priority as above, or last (posting order).
  enum class Order { kPriority, kPosting };

  explicit SchedulerQueue(Order order = Order::kPriority);
  ~SchedulerQueue();
  SchedulerQueue(const SchedulerQueue&) = delete;
  SchedulerQueue& operator=(const SchedulerQueue&) = delete;

  // Takes `message` over (new'd).
  void push(SchedulerMessage* message);
  // The first message, still queued; null when empty.
  SchedulerMessage* front();
  // The first message, now the caller's; null when empty.
  SchedulerMessage* pop();
  JSemaphore& semaphore() { return available; }
  // Removal under the lock (MessageListRemoval.h): `message` (deleted when `destroy`; false
  // when not queued), the messages older than `sequence`, the link messages about a source or a
  // cycle item (or, with `others`, about any other), and every message.
  bool remove(SchedulerMessage* message, bool destroy);
  void removeOlderThan(uint64_t sequence);
  void removeAboutSource(const KVMMSource* source, bool others);
  void removeAboutItem(const KVMMCycle::cycleSource* item, bool others);
  void clear();
  // The first queued message that `match` accepts, still queued; null when none. Hold mutex() to
  // use the message before another thread may change the queue.
  SchedulerMessage* findFirst(const std::function<bool(const SchedulerMessage&)>& match);
  // The number of queued messages.
  size_t size();
  // The queue's (re-entrant) lock, for a caller whose check and push must be one step.
  JMutex& mutex() { return lock; }

 private:
  // One attempt; throws when the queue is full.
  void insert(SchedulerMessage* message);

  Order order;
  std::list<SchedulerMessage*> messages;
  JMutex lock;
  JSemaphore available;
};
