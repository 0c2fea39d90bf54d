// SchedulerQueue.cpp - ordered insertion with bounded retries.
#include "surveillance/KVService/KVMonitorManager/SchedulerQueue.h"

#include <algorithm>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "surveillance/KVService/KVMonitorManager/MessageListRemoval.h"

namespace {

// Keeps owned message pointers in a locked list and counts them with a semaphore whose upper limit
// is the capacity. push() makes up to five attempts through insert(), where a refused release
// means a full queue. A consumer waits on the semaphore, then calls pop(), which only takes the
// list's head.
constexpr int kAttempts = 5;
constexpr uint64_t kRetryMs = 10;

}  // namespace

SchedulerQueue::SchedulerQueue(Order order) : order(order), available(0, kCapacity) {}

SchedulerQueue::~SchedulerQueue() { clear(); }

void SchedulerQueue::insert(SchedulerMessage* message) {
  JAutoLock guard(lock);
  // The place is in front of the first queued message that the new one does not sort behind. With
  // priorities 9, 5, 5, 2 queued, a new message of priority 5 passes the 9 and both older 5s and
  // lands before the 2.
  const auto place = order == Order::kPosting
                         ? messages.end()
                         : std::find_if(messages.begin(), messages.end(), [message](const SchedulerMessage* queued) {
                             return !SchedulerMessage::before(*message, *queued);
                           });
  // Inserted first so that the count never exceeds what is queued.
  const auto inserted = messages.insert(place, message);
  try {
    available.release();
  } catch (JError*) {
    // Takes the message out again without deleting it, since push() still owns it and may try once
    // more.
    messages.erase(inserted);
    throw;
  }
}

void SchedulerQueue::push(SchedulerMessage* message) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    try {
      insert(message);
      return;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
    // insert() has let go of the lock by now, so the consumer can make room during the pause,
    // unless the caller itself holds mutex().
    JTime::sleep(JTime::fromMilliseconds(kRetryMs));
  }
  delete message;
}

SchedulerMessage* SchedulerQueue::front() {
  JAutoLock guard(lock);
  return messages.empty() ? nullptr : messages.front();
}

SchedulerMessage* SchedulerQueue::pop() {
  JAutoLock guard(lock);
  if (messages.empty()) return nullptr;
  SchedulerMessage* message = messages.front();
  messages.pop_front();
  return message;
}

// The removals work on the list alone and leave the semaphore's count as it is, so a consumer
// woken by it must be ready for a null from pop().
bool SchedulerQueue::remove(SchedulerMessage* message, bool destroy) {
  JAutoLock guard(lock);
  return eraseMessage(messages, message, destroy);
}

void SchedulerQueue::removeOlderThan(uint64_t sequence) {
  JAutoLock guard(lock);
  eraseOlderThan(messages, sequence);
}

void SchedulerQueue::removeAboutSource(const KVMMSource* source, bool others) {
  JAutoLock guard(lock);
  eraseAboutSource(messages, source, others);
}

void SchedulerQueue::removeAboutItem(const KVMMCycle::cycleSource* item, bool others) {
  JAutoLock guard(lock);
  eraseAboutItem(messages, item, others);
}

void SchedulerQueue::clear() {
  JAutoLock guard(lock);
  eraseAll(messages);
}

SchedulerMessage* SchedulerQueue::findFirst(const std::function<bool(const SchedulerMessage&)>& match) {
  JAutoLock guard(lock);
  // The predicate runs with the lock held, so it should be short.
  const auto found = std::find_if(messages.begin(), messages.end(),
                                  [&match](const SchedulerMessage* queued) { return match(*queued); });
  return found != messages.end() ? *found : nullptr;
}

size_t SchedulerQueue::size() {
  JAutoLock guard(lock);
  return messages.size();
}
