// KVMMChannelManagerSchedulerCycle.cpp - the scheduler's messages that load, unload, move, pause
// and resume the current cycle, and the reloading of the default cycle.
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMEventsWatcher.h"
#include "surveillance/KVService/KVMonitorManager/KVMMRoot.h"

namespace {

// Decides which cycle a monitor shows. A cycle from a message is held in pending until loadCycle
// adopts it as current; priority settles whether it may replace the one shown. Resetting,
// restoring the default and rehashing unload the current cycle, clear away queued work that
// concerned it and, where a default exists, reload that through a posted message. Switching,
// pausing and resuming keep the cycle and adjust its timers to the current item.
bool carriesDefaultCycle(const SchedulerMessage& message) { return message.cycle.getIsDefault(); }

}  // namespace

// Ownership passes to current when loadCycle accepts the candidate. Comparing the pointers shows
// whether it did; if not, also after an exception, pending takes it back so that it is neither
// leaked nor owned twice.
bool KVMMChannelManager::loadPending() {
  KVMMCycle* candidate = pending.release();
  try {
    loadCycle(candidate);
  } catch (...) {
    if (current != candidate) pending.reset(candidate);
    throw;
  }
  if (current == candidate) return true;
  pending.reset(candidate);
  return false;
}

void KVMMChannelManager::loadCycleMessage(const SchedulerMessage& message) {
  pending = std::make_unique<KVMMCycle>(message.cycle);
  const uint32_t priority = pending->getPriority();
  const uint32_t shownPriority = currentCycle().getPriority();
  // A loaded cycle gives way to an equal or higher priority, but not to priority 0. If priority 5
  // is shown, 3 is refused and 5 goes on. A default cycle has priority 0, so rehash must unload
  // the running one before it posts the new one.
  if ((priority < shownPriority || priority == 0) && currentHasItems()) {
    pending.reset();
    return;
  }
  // The same items are already loaded, so just the values are taken over and the sources stay open
  // without a break in the picture.
  if (priority == shownPriority && pending->equals(currentCycle())) {
    if (current != nullptr) {
      current->setMode(pending->getMode());
      current->setNoAutoSwitch(pending->getNoAutoSwitch());
      current->setRemaining(pending->getRemainingMs());
    }
    pending.reset();
    if (osdBoard) refreshOsd();
    const KVMMCycle::cycleSource* item = current != nullptr ? current->currentItem() : nullptr;
    if (item != nullptr && item->isRunning()) armLifetimeTimer(current->getRemainingMs());
    return;
  }
  try {
    cancelTimers();
    // Link events still queued concern the sources of the outgoing cycle.
    links.clear();
    const bool hadItems = pending->itemCount() != 0;
    // A cycle sent by name alone gets its items from the registry; the name "custom" has no entry
    // to read.
    if (!hadItems && !sameTextIgnoringCase(pending->getName(), "custom"))
      pending->loadFromRegistry(pending->getName(), pending->getIsDefault());
    bool loaded = loadPending();
    // Items read from the registry get a second try after their main sources are resolved again.
    // Items that came with the message are not retried.
    if (!loaded && !hadItems) {
      for (size_t i = 0; i < pending->itemCount(); ++i)
        if (pending->item(i).main.getId() != -1) pending->item(i).main.resolve();
      loaded = loadPending();
    }
    pending.reset();
    if (!loaded) {
      postMessage(new SchedulerMessage(SchedulerMessage::RESET_CARD, 0));
      return;
    }
    const KVMMCycle::cycleSource* item = current->currentItem();
    const bool running = item != nullptr && item->isRunning();
    // A single item has nothing to switch to. The remaining time is used, as the item may not
    // start with a full dwell.
    if (current->itemCount() > 1 && running) armSwitchTimer(item->remaining());
    if (running) armLifetimeTimer(current->getRemainingMs());
  } catch (JError* error) {
    pending.reset();
    logCatch(error, __FILE__, __LINE__);
  }
}

void KVMMChannelManager::resetCard(const SchedulerMessage& message) {
  unloadToNoCycle();
  // The message's own sequence is the limit, so commands posted after the reset still run.
  removeOlderMessages(message.sequence);
  links.clear();
  if (!osdBoard) return;
  output->restoreLabel();
  refreshOsd();
}

bool KVMMChannelManager::restoreDefaultCycle(const SchedulerMessage& message) {
  if (currentCycle().sameSources(defaultCycleValue)) return false;
  cancelTimers();
  loadCycle(nullptr);
  removeOlderMessages(message.sequence);
  links.clear();
  if (!hasDefaultCycle) return true;
  // Posted after the older messages are removed, so that it is not removed with them. The load
  // draws the text itself, hence false; without a default the caller redraws.
  postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, defaultCycleValue, 0));
  return false;
}

bool KVMMChannelManager::readDefaultCycle() {
  defaultCycleValue.assign(
      KVMMEventsWatcher::readEventCycle(monitorManagerRoot(), (std::string("DEFAULT\\") + name).c_str(), true));
  hasDefaultCycle = !defaultCycleValue.isNoCycle();
  if (hasDefaultCycle) {
    // The default runs without a time limit and at the lowest priority, so a cycle of priority 1
    // already replaces it.
    defaultCycleValue.setRemainingMs(KVMMSource::kNoLimit);
    defaultCycleValue.setPriority(0);
    defaultCycleValue.setIsDefault(true);
  }
  return hasDefaultCycle;
}

void KVMMChannelManager::rehash() {
  const bool runningDefault = current != nullptr && current->getIsDefault();
  if (readDefaultCycle()) {
    if (runningDefault) {
      cancelTimers();
      loadCycle(nullptr);
      emptySchedulerQueue();
      links.clear();
      postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, defaultCycleValue, 0));
    } else if (currentCycle().isNoCycle()) {
      postMessage(new SchedulerMessage(SchedulerMessage::LOAD_CYCLE, defaultCycleValue, 0));
    } else {
      JAutoLock guard(queue.mutex());
      // Another cycle is shown, so a load of the default still in the queue keeps its place and
      // gets the new contents. The lock keeps the message from being taken meanwhile.
      if (SchedulerMessage* queued = queue.findFirst(carriesDefaultCycle)) queued->cycle.assign(defaultCycleValue);
    }
    return;
  }
  if (runningDefault) {
    cancelTimers();
    loadCycle(nullptr);
    emptySchedulerQueue();
    links.clear();
    if (osdBoard) refreshOsd();
    return;
  }
  JAutoLock guard(queue.mutex());
  // The default no longer exists, so a queued load of it is deleted.
  if (SchedulerMessage* queued = queue.findFirst(carriesDefaultCycle)) queue.remove(queued, true);
}

void KVMMChannelManager::switchSource(int32_t index) {
  logf(8, "SWITCH_SOURCE to index: %d\n", index);
  const size_t count = currentHasItems() ? current->itemCount() : 0;
  // The cast makes a negative index very large, -1 becoming 4294967295, so one comparison covers
  // both ends. Without items the count is 0 and current is not touched.
  if (static_cast<uint32_t>(index) >= count) {
    logf(11, "SWITCH_SOURCE: Index out of bounds: %d\n", index);
    return;
  }
  // The dwell of the item being left must not end the new one early.
  switchTimer.cancelAndPoll();
  KVMMCycle::cycleSource* item = current->switchToIndex(index, this);
  noteCurrentItem();
  links.removeAboutItem(item, true);
  armDwell(item);
}

void KVMMChannelManager::pauseCycle() {
  // A single item without a time limit has no clock to stop.
  if (!currentHasItems() || (current->itemCount() <= 1 && current->getRemainingMs() == KVMMSource::kNoLimit)) return;
  cancelTimers();
  current->pause();
}

void KVMMChannelManager::resumeCycle() {
  if (!currentHasItems()) return;
  current->resume(this);
  // Resuming can bring back a different item than the one current until now.
  noteCurrentItem();
  if (const KVMMCycle::cycleSource* item = current->currentItem()) armSwitchTimer(item->remaining());
  armLifetimeTimer(current->getRemainingMs());
}
