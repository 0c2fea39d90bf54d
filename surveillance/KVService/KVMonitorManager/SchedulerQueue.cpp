// SchedulerQueue.cpp - ordered insertion with bounded retries.
#include "surveillance/KVService/KVMonitorManager/SchedulerQueue.h"

#include <algorithm>

#include "kvapi/kvutils/JError.h"
#include "kvapi/kvutils/JLog.h"
#include "kvapi/kvutils/JTime.h"

namespace {

constexpr int kAttempts = 5;
constexpr uint64_t kRetryMs = 10;

}  // namespace

SchedulerQueue::SchedulerQueue() : available(0, kCapacity) {}

SchedulerQueue::~SchedulerQueue() {
  for (SchedulerMessage* message : messages) delete message;
}

void SchedulerQueue::insert(SchedulerMessage* message) {
  JAutoLock guard(lock);
  const auto place = std::find_if(messages.begin(), messages.end(), [message](const SchedulerMessage* queued) {
    return !SchedulerMessage::before(*message, *queued);
  });
  // Inserted first so that the count never exceeds what is queued.
  const auto inserted = messages.insert(place, message);
  try {
    available.release();
  } catch (JError*) {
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
