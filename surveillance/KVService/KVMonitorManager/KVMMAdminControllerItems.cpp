// KVMMAdminControllerItems.cpp - the requests about the items of the current cycle: counting,
// describing, switching to one, and changing one item's on-screen texts.
#include <cstdio>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "surveillance/KVService/KVMonitorManager/KVMMAdminController.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/SchedulerMessage.h"

namespace {

// Serves the requests about single items of the current cycle. Counting and describing read the
// manager under its scheduler lock, while changes to on-screen texts are only posted. The three
// switch requests meet in switchAndAnswer: they take the scheduler lock by hand, and it is given
// up there on each path, either directly or by the wait for the item's status.
constexpr uint32_t kItemMessagePriority = 1;

void postItemMessage(KVMMChannelManager& monitor, SchedulerMessage* message) {
  // Set before posting, because the scheduler thread may take the message as soon as it is queued.
  message->cycle.setPriority(kItemMessagePriority);
  monitor.postMessage(message);
}

}  // namespace

void KVMMAdminController::getNumberOfCycleItems(const JParams&, JParams& answer) {
  JAutoLock guard(monitor->schedulerLock());
  answer.setInt64("iNumberOfCycleItems", monitor->itemCount());
}

void KVMMAdminController::getCycleItemInfo(const JParams& request, JParams& answer) {
  int32_t index = -1;
  // When the index is missing, the answer stays empty; no error key is set, unlike in the switch
  // requests.
  if (!readRequired(request, "iSourceIndex", &index, nullptr)) return;
  JAutoLock guard(monitor->schedulerLock());
  monitor->itemInfo(index, answer);
}

void KVMMAdminController::switchToSource(const JParams& request, JParams& answer) {
  int32_t index = -1;
  bool blocking = false;
  if (!readRequired(request, "iSourceIndex", &index, nullptr) ||
      !readRequired(request, "bBlocking", nullptr, &blocking)) {
    answer.setInt64("iConnectionStatus", -1);
    return;
  }
  if (index < 0) {
    char text[96];
    std::snprintf(text, sizeof text, "Negative iSourceIndex in serialized param: %d\n", index);
    logLine(11, text, __FILE__, __LINE__);
    answer.setInt64("iConnectionStatus", -1);
    return;
  }
  // Locked by hand because switchAndAnswer releases it; a JAutoLock here would unlock a second
  // time.
  monitor->schedulerLock().lock();
  switchAndAnswer(index, blocking, answer);
}

void KVMMAdminController::switchToPreviousSource(const JParams& request, JParams& answer) {
  switchBeside(request, &KVMMChannelManager::indexBefore, answer);
}

void KVMMAdminController::switchToNextSource(const JParams& request, JParams& answer) {
  switchBeside(request, &KVMMChannelManager::indexAfter, answer);
}

void KVMMAdminController::switchBeside(const JParams& request, int32_t (KVMMChannelManager::*neighbour)() const,
                                       JParams& answer) {
  bool blocking = false;
  if (!readRequired(request, "bBlocking", nullptr, &blocking)) {
    answer.setInt64("iConnectionStatus", -1);
    return;
  }
  // Taken before the neighbour is looked up, so that the index and the switch rest on the same
  // state of the cycle.
  monitor->schedulerLock().lock();
  switchAndAnswer((monitor->*neighbour)(), blocking, answer);
}

void KVMMAdminController::switchAndAnswer(int32_t index, bool blocking, JParams& answer) {
  JMutex& lock = monitor->schedulerLock();
  bool posted = false;
  bool dropped = false;
  if (!monitor->isItemConnected(index)) {
    // A message that the overflow rule drops would leave a blocked request waiting for good.
    SchedulerQueue& queue = monitor->schedulerQueue();
    // Held from the size check to the post, so that no other thread can take the last place in
    // between and make `dropped` wrong.
    JAutoLock queueGuard(queue.mutex());
    dropped = queue.size() >= KVMMChannelManager::kQueueLimit;
    // Comes before the post, so that it cannot overwrite a status the scheduler sets while
    // handling this very message.
    if (!dropped) monitor->setItemStatus(index, 2);
    // Also called when the queue is full, which leaves the overflow rule to postMessage.
    postItemMessage(*monitor, new SchedulerMessage(SchedulerMessage::SWITCH_SOURCE, index, true));
    posted = true;
  }
  int32_t status = 0;
  if (blocking && posted && !dropped) {
    // Entered with the scheduler lock held; there is no unlock on this branch because the wait
    // gives it up.
    status = monitor->waitItemStatus(lock, index);
  } else {
    lock.unlock();
    // A blocking request gets 1 if the item was already connected and 0 if its message was
    // dropped. A request that does not block gets 0 in either case, and also when its message was
    // queued.
    status = blocking && !posted ? 1 : 0;
  }
  answer.setInt64("iConnectionStatus", status);
}

void KVMMAdminController::clearSourceOSDAtIndex(const JParams& request, JParams& answer) {
  int32_t index = -1;
  bool onMain = true;
  if (!readRequired(request, "iSourceIndex", &index, nullptr) ||
      !readRequired(request, "bMainSource", nullptr, &onMain)) {
    answer.setInt64("iError", -1);
    return;
  }
  postItemMessage(*monitor, new SchedulerMessage(SchedulerMessage::CLEAR_SOURCE_OSD, index, onMain));
  // 0 means that the request was complete and handed on, not that the text is already gone.
  answer.setInt64("iError", 0);
}

void KVMMAdminController::addSourceOSDAtIndex(const JParams& request, JParams& answer) {
  int32_t index = -1;
  bool onMain = true;
  KVMMOsd osd(KVMMOsd::emptyOsd());
  // The checks stop at the first failure, so the on-screen text is read only when both parameters
  // are present. Any failure answers -1 and posts nothing.
  if (!readRequired(request, "iSourceIndex", &index, nullptr) ||
      !readRequired(request, "bMainSource", nullptr, &onMain) || !osd.load(request, -1)) {
    answer.setInt64("iError", -1);
    return;
  }
  postItemMessage(*monitor, new SchedulerMessage(SchedulerMessage::ADD_SOURCE_OSD, index, onMain, osd));
  answer.setInt64("iError", 0);
}
