// KVMMChannelManagerMessages.cpp - what reaches the scheduler from other threads: posted
// messages, status requests and the link notifications of the opened sources.
#include <cctype>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/kernel/pointerkeys.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLogger.h"

namespace {

// Takes requests and link notifications from other threads and hands them to the scheduler through
// two queues. Commands go to the message queue, which postMessage bounds, while link changes go to
// a queue of their own. A status request is a handshake: getStatus queues it with a flag, waits
// for the scheduler to set the flag, then queues a second message that frees both.
constexpr uint64_t kOverflowWarningPeriodUs = 5000000;

// These types pass a full queue. A reset, for instance, removes the messages older than itself, so
// it must get through when a backlog has built up.
bool alwaysQueued(int32_t type) {
  return type == SchedulerMessage::RESET_CARD || type == SchedulerMessage::REHASH ||
         type == SchedulerMessage::RESTORE_DEFAULT;
}

// The lower-cased text of a JTextError; empty for other errors and for none.
std::string lowerText(const JError* error) {
  const auto* textError = dynamic_cast<const JTextError*>(error);
  if (textError == nullptr) return "";
  std::string text = textError->text;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The notification carries a 32-bit key, not an address, and the pointer is looked up from it.
KVMMActivationContext* activationOf(const uint32_t* context) {
  if (context == nullptr) return nullptr;
  return static_cast<KVMMActivationContext*>(kvkernel::pointerFromKey(*context));
}

}  // namespace

// Takes ownership: the message is either queued or deleted, so the caller must not touch it
// afterwards. The lock spans the size check and the push, so that concurrent posters cannot pass
// the limit together.
void KVMMChannelManager::postMessage(SchedulerMessage* message) {
  JAutoLock guard(queue.mutex());
  if (queue.size() >= kQueueLimit && !alwaysQueued(message->type)) {
    delete message;
    const uint64_t now = JTime::preciseNow().value;
    // The first drop is logged, later ones at most once per period: a drop 5000000 after the last
    // warning stays silent, one at 5000001 is logged.
    if (lastOverflowWarning == 0 || now - lastOverflowWarning > kOverflowWarningPeriodUs) {
      if (logger != nullptr) logger->logQueueOverflow(name);
      lastOverflowWarning = now;
    }
    return;
  }
  queue.push(message);
}

bool KVMMChannelManager::getStatus(KVMMCycle& cycle, SchedulerMessage* message, int32_t timeoutMs) {
  auto* answered = new JFlag(true, false);
  message->type = SchedulerMessage::GET_STATUS;
  message->value = reinterpret_cast<uintptr_t>(answered);
  queue.push(message);
  JWaitableTimer timer(true);
  timer.set(JTime::fromMilliseconds(static_cast<uint64_t>(timeoutMs < 0 ? 0 : timeoutMs)));
  // The flag comes first, so WAIT_OBJECT_0 means answered; the timer ending the wait gives the
  // next index.
  JWaitForMultipleObjects wait(answered, &timer, false);
  const bool gotAnswer = wait.wait() == WAIT_OBJECT_0;
  timer.cancel();
  if (gotAnswer) {
    cycle.assign(message->cycle);  // a copy has no current item: it takes the answer's index
    if (!message->cycle.sameSources(KVMMCycle::noCycle())) cycle.setCurrentIndex(message->cycle.currentIndex());
  } else {
    cycle.assign(KVMMCycle::noCycle());
  }
  // After a timeout the scheduler may still be about to fill the request, so it cannot be freed
  // here. The deletion is queued behind it and the scheduler frees request and flag in its turn.
  queue.push(new SchedulerMessage(SchedulerMessage::DELETE_MESSAGE, reinterpret_cast<uintptr_t>(message)));
  return gotAnswer;
}

bool KVMMChannelManager::linkDown(JError* error, uint32_t* context) {
  KVMMActivationContext* activation = activationOf(context);
  if (activation == nullptr) return true;
  // An intended switch clears the output but queues no LINK_DOWN, which would send the item to its
  // backup.
  if (lowerText(error) == "switching source") {
    output->reset();
    return true;
  }
  if (activation->source != nullptr) {
    // The picture is cleared at once, on the notifying thread, without waiting for the scheduler.
    // The description held in the context is used, so the source itself is not read here.
    output->resetIfWatching(activation->description);
    if (activation->source == currentDynOsd.load() && !activation->description.isEmpty()) dynOsd->setSource(nullptr, 0);
  }
  links.push(new SchedulerMessage(SchedulerMessage::LINK_DOWN, reinterpret_cast<uintptr_t>(activation)));
  return true;
}

void KVMMChannelManager::linkUp(JStream*, uint32_t* context) {
  KVMMActivationContext* activation = activationOf(context);
  if (activation == nullptr) return;
  links.push(new SchedulerMessage(SchedulerMessage::LINK_UP, reinterpret_cast<uintptr_t>(activation)));
}
