// KVMMChannelManagerScheduler.cpp - the scheduler thread: its wait, the execution of queued
// messages, the timers, the timed switch and the end of a cycle's remaining time.
#include <memory>
#include <string>

#include "kvapi/kvstream/core/ASFPlayer.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMLogger.h"

namespace {

// Runs the scheduler thread, which waits for a stop, a queued message, a timer, a link event or
// the end of the shown file. The wait runs without the scheduler lock and the handling with it.
// After each wake-up the current item is noted and the wait set rebuilt, since either may have
// changed. Queued commands are drained in one go, link events one per wake-up. The dwell timer
// moves the cycle to its next item and the lifetime timer unloads it.
constexpr uint32_t kMessageTraceBit = 0x80000;
constexpr size_t kFixedWaitObjects = 5;
// These values are positions in the list that waitSet builds, so its first five entries must keep
// this order.
enum WaitObject : uint32_t { kStop = 0, kMessages = 1, kSwitchTimer = 2, kLifetimeTimer = 3, kLinks = 4 };

// The value of these two types is a raw pointer that another thread may be waiting on or that must
// be freed, so they cannot simply be dropped with the rest of a queue.
bool isStatusMessage(const SchedulerMessage& message) {
  return message.type == SchedulerMessage::GET_STATUS || message.type == SchedulerMessage::DELETE_MESSAGE;
}

// Whole seconds of `ms` (unsigned), as a relative due time.
JTime wholeSeconds(uint32_t ms) { return JTime::fromMilliseconds(static_cast<uint64_t>(ms / 1000) * 1000); }

}  // namespace

void KVMMChannelManager::run() {
  baseWaitCount = kFixedWaitObjects;
  std::vector<JWaitableObject*> objects;
  {
    JAutoLock guard(scheduler);
    objects = waitSet();
  }
  for (;;) {
    uint32_t signalled = kStop;
    try {
      signalled = JWaitForMultipleObjects(objects, false).wait() - WAIT_OBJECT_0;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);  // a failed wait ends the scheduler as a stop would
    }
    JAutoLock guard(scheduler);
    if (signalled == kStop) {
      try {
        // Unloads the cycle. An error is caught here so that the queues and timers are still
        // cleaned up below.
        loadCycle(nullptr);
      } catch (JError* error) {
        logCatch(error, __FILE__, __LINE__);
      }
      // Callers blocked in getStatus get their answer now instead of waiting for their timeout.
      emptySchedulerQueue();
      links.clear();
      cancelTimers();
      return;
    }
    try {
      handleWakeUp(signalled);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
    noteCurrentItem();
    // The player may have been replaced, and the old list would still hold the end-of-file flag of
    // the former one.
    objects = waitSet();
  }
}

void KVMMChannelManager::handleWakeUp(uint32_t signalled) {
  // With five fixed objects, index 5 is the player's end-of-file flag. Waking up for it still
  // makes run rebuild the wait set.
  if (signalled >= baseWaitCount) return;  // the shown file ended or wrapped: nothing changes
  switch (signalled) {
    case kMessages: executeMessages(); break;
    case kSwitchTimer: timedSwitch(); break;
    case kLifetimeTimer: lifetimeEnded(); break;
    case kLinks: {
      const std::unique_ptr<SchedulerMessage> message(links.pop());
      // Null when the message was taken off the queue before this wake-up was handled.
      if (message != nullptr) handleLink(*message);
      break;
    }
    default: break;
  }
}

std::vector<JWaitableObject*> KVMMChannelManager::waitSet() {
  std::vector<JWaitableObject*> objects{&stopFlag, &queue.semaphore(), &switchTimer, &lifetimeTimer,
                                        &links.semaphore()};
  ASFPlayer* player = nullptr;
  std::string playerName;
  currentPlayer(player, playerName);
  // Appended last, so the fixed positions do not shift whether or not there is a player.
  if (player != nullptr) objects.push_back(&player->eofFlag);
  return objects;
}

// Messages posted while this loop runs, also by the handlers themselves, are executed in the same
// pass. An error is logged per message and does not keep the following ones from running.
void KVMMChannelManager::executeMessages() {
  while (SchedulerMessage* taken = queue.pop()) {
    std::unique_ptr<SchedulerMessage> message(taken);
    const uint32_t* mask = getTraceMask();
    if (mask != nullptr && (*mask & kMessageTraceBit) != 0)
      trace("Scheduler executing Message of type: %s", message->typeName());
    bool refresh = false;
    try {
      refresh = execute(message);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
    if (refresh && osdBoard) refreshOsd();
  }
}

// The result tells executeMessages whether to redraw the text. The pointer comes by reference so
// that a status request can be taken out of it and outlive its execution.
bool KVMMChannelManager::execute(std::unique_ptr<SchedulerMessage>& message) {
  switch (message->type) {
    case SchedulerMessage::LOAD_CYCLE: loadCycleMessage(*message); return false;
    case SchedulerMessage::ADD_SOURCE: return false;
    case SchedulerMessage::RESET_CARD: resetCard(*message); return false;
    case SchedulerMessage::SAVE_CYCLE:
      // The message's cycle supplies just the name; what is written is the current cycle.
      if (currentHasItems()) current->saveToRegistry(message->cycle.getName(), false);
      return false;
    case SchedulerMessage::REHASH: rehash(); return false;
    case SchedulerMessage::SET_OSD:
      output->setDefaultLabel(message->osd.text());
      // With a cycle loaded the new default label is stored but not shown.
      if (osdBoard && current == nullptr) {
        output->restoreLabel();
        refreshOsd();
      }
      return false;
    case SchedulerMessage::PAUSE_CYCLE: pauseCycle(); return false;
    case SchedulerMessage::RESUME_CYCLE: resumeCycle(); return false;
    // Released, because the waiting caller still reads the request; the DELETE_MESSAGE that
    // follows frees it.
    case SchedulerMessage::GET_STATUS: answerStatus(message.release()); return false;
    case SchedulerMessage::DELETE_MESSAGE: deleteStatusRequest(*message); return false;
    case SchedulerMessage::RESTORE_DEFAULT: return restoreDefaultCycle(*message);
    case SchedulerMessage::SWITCH_SOURCE: switchSource(message->index); return false;
    case SchedulerMessage::CLEAR_SOURCE_OSD:
    case SchedulerMessage::ADD_SOURCE_OSD: changeSourceOsd(*message); return false;
    case SchedulerMessage::SET_OSD_FORMAT: defaultText = message->osd; return true;
    default:  // LINK_UP and LINK_DOWN belong on the link queue
      logf(3, "size:%d %s\n", static_cast<int>(queue.size()), std::string(97, '*').c_str());
      return false;
  }
}

void KVMMChannelManager::changeSourceOsd(const SchedulerMessage& message) {
  if (current != nullptr) {
    if (message.type == SchedulerMessage::CLEAR_SOURCE_OSD)
      current->clearSourceOsdAt(message.index, message.flag);
    else
      current->addSourceOsdAt(message.index, message.flag, message.osd);
  }
  // A negative index means the current item. A change to an item that is not shown needs no
  // redraw.
  if (message.index < 0 || message.index == currentCycle().currentIndex()) refreshOsd();
}

void KVMMChannelManager::answerStatus(SchedulerMessage* request) {
  auto* answered = reinterpret_cast<JFlag*>(request->value);
  if (answered == nullptr) {  // nobody waits for it
    delete request;
    return;
  }
  if (currentHasItems()) {
    request->cycle.assign(*current);
    request->cycle.setCurrentIndex(current->currentIndex());
  }
  // Set last: the waiting thread reads the request's cycle as soon as it wakes.
  answered->set();
}

void KVMMChannelManager::deleteStatusRequest(const SchedulerMessage& deletion) {
  auto* request = reinterpret_cast<SchedulerMessage*>(deletion.value);
  if (request == nullptr) return;
  // The flag is reachable through the request alone, so it is freed first.
  delete reinterpret_cast<JFlag*>(request->value);
  delete request;
}

// Takes the status messages out before a queue is cleared. A request is answered and left alive
// for its deletion, which is either further back in this queue or still to be posted by getStatus;
// a deletion is carried out at once.
void KVMMChannelManager::settleStatusRequests() {
  JAutoLock guard(queue.mutex());
  while (SchedulerMessage* found = queue.findFirst(isStatusMessage)) {
    queue.remove(found, false);
    if (found->type == SchedulerMessage::GET_STATUS) {
      answerStatus(found);
    } else {
      deleteStatusRequest(*found);
      // Unlike in executeMessages, no smart pointer holds the message taken from the queue.
      delete found;
    }
  }
}

void KVMMChannelManager::emptySchedulerQueue() {
  settleStatusRequests();
  queue.clear();
}

void KVMMChannelManager::removeOlderMessages(uint64_t sequence) {
  settleStatusRequests();
  queue.removeOlderThan(sequence);
}

bool KVMMChannelManager::currentHasItems() const { return !currentCycle().sameSources(KVMMCycle::noCycle()); }

// The timer is cancelled and its signal consumed first, so an expiry from the former setting does
// not count for the new one. Times are cut to whole seconds: 2500 ms arms 2 seconds, and anything
// below 1000 ms is due at once.
void KVMMChannelManager::armSwitchTimer(uint32_t ms) {
  switchTimer.cancelAndPoll();
  switchTimer.set(wholeSeconds(ms));
}

void KVMMChannelManager::armLifetimeTimer(uint32_t ms) {
  lifetimeTimer.cancelAndPoll();
  // Without a limit the timer stays cancelled and the cycle runs until something else ends it.
  if (ms != KVMMSource::kNoLimit) lifetimeTimer.set(wholeSeconds(ms));
}

void KVMMChannelManager::armDwell(const KVMMCycle::cycleSource* item) {
  if (item == nullptr || item->main.getDisplayMs() == KVMMSource::kNoLimit) return;
  // The switch starts early by the switching time: 10000 ms of display with 1500 ms of switching
  // leaves 8500, armed as 8 seconds.
  armSwitchTimer(item->main.getDisplayMs() - item->main.getSwitchingMs());
}

void KVMMChannelManager::cancelTimers() {
  // A timer that fired meanwhile must not wake the scheduler for a cycle it no longer concerns.
  switchTimer.cancelAndPoll();
  lifetimeTimer.cancelAndPoll();
}

// linkDown reads this value from other threads to see whether the failed source is the dynamic
// text in use, hence the atomic store. It must follow each change of the current item.
void KVMMChannelManager::noteCurrentItem() {
  const KVMMCycle::cycleSource* item = current != nullptr ? current->currentItem() : nullptr;
  currentDynOsd.store(item != nullptr ? &item->dynOsd : nullptr);
}

void KVMMChannelManager::timedSwitch() {
  if (current != nullptr && (current->getNoAutoSwitch() || current->isPausing())) {
    // Automatic switching is off or paused: the item stays and its dwell starts over, so the
    // setting is looked at again later.
    armDwell(current->currentItem());
    return;
  }
  // One attempt per item. An item whose opening fails is still the current one, so the next
  // attempt moves past it. With three items, the first being shown, items two, three and one are
  // tried before the reset is posted.
  const size_t attempts = current != nullptr ? current->itemCount() : 0;
  for (size_t attempt = 0; attempt < attempts; ++attempt) {
    try {
      KVMMCycle::cycleSource* item = current->next(this);
      noteCurrentItem();
      links.removeAboutItem(item, true);
      armDwell(item);
      return;
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
      const KVMMCycle::cycleSource* failed = current->currentItem();
      if (logger != nullptr) logger->logSourceFailure(name, failed != nullptr ? failed->main.getName() : "");
    }
  }
  postMessage(new SchedulerMessage(SchedulerMessage::RESET_CARD, 0));
}

void KVMMChannelManager::lifetimeEnded() {
  unloadToNoCycle();
  // With messages waiting, the redraw is left to them, as one may load another cycle straight
  // away.
  if (osdBoard && queue.size() == 0) refreshOsd();
  executeMessages();
}

void KVMMChannelManager::unloadToNoCycle() {
  cancelTimers();
  KVMMCycle none(KVMMCycle::noCycle());  // has no items: stays here, unloads only
  loadCycle(&none);
}
