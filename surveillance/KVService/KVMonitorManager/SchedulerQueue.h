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

#include <list>

#include "kvapi/kvutils/JMutex.h"
#include "kvapi/kvutils/JSemaphore.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"

class SchedulerQueue {
 public:
  static constexpr int32_t kCapacity = 100;

  SchedulerQueue();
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

 private:
  // One attempt; throws when the queue is full.
  void insert(SchedulerMessage* message);

  std::list<SchedulerMessage*> messages;
  JMutex lock;
  JSemaphore available;
};
