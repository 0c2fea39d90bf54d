// KVMMCycleRun.cpp - a cycle at run time: activating items on a monitor, moving between them,
// positions, and the operations on an item given by its index.
#include <new>

#include "kvapi/kvutils/base/JError.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"

namespace {

// Opens `item`'s main source on `monitor` with a new activation context, which the source keeps
// until the monitor closes it; a context the source did not take is freed here.
void openMain(KVMMCycle::cycleSource& item, KVMMChannelManager& monitor) {
  // If the allocation fails the context is null and the source is opened without one; the deletes
  // below then do nothing.
  auto* context = new (std::nothrow) KVMMActivationContext{&item, &item.main, item.main};
  try {
    item.main.open(monitor.notifier(), context, true, true);
  } catch (...) {
    // open() may throw before or after taking the context, so ownership is decided by what the
    // source holds now, not by the exception.
    if (item.main.getOpenContext() != context) delete context;
    throw;
  }
  if (item.main.getOpenContext() != context) delete context;
}

// The sequential and persistent modes show one item at a time: the shown item goes first.
void detach(KVMMCycle::cycleSource& item, KVMMChannelManager& monitor) {
  // The output stream and the dynamic text are dealt with before the sources behind them are
  // closed. All three sources are closed because a failover may have opened more than the main
  // one.
  monitor.outputStream()->reset();
  monitor.dynamicOsd()->setSource(nullptr, 0);
  monitor.closeSource(item.main, false);
  monitor.closeSource(item.backup, false);
  monitor.closeSource(item.fallback, false);
  monitor.closeDynamicSource(item.dynOsd);
}

}  // namespace

KVMMCycle::cycleSource* KVMMCycle::itemAt(int32_t index) const {
  // A negative index stands for the current item, which may be null; an index past the end gives
  // null, so callers must check.
  if (index < 0) return current;
  if (static_cast<size_t>(index) >= items.size()) return nullptr;
  return const_cast<cycleSource*>(&item(static_cast<size_t>(index)));
}

// Compares addresses, not contents, so two items showing the same source stay distinct. -1 means
// null or not in this cycle.
int32_t KVMMCycle::indexOf(const cycleSource* entry) const {
  if (entry == nullptr) return -1;
  int32_t index = 0;
  for (const cycleSource& candidate : items) {
    if (&candidate == entry) return index;
    ++index;
  }
  return -1;
}

void KVMMCycle::activate(cycleSource* entry, KVMMChannelManager* monitor) {
  if (entry == nullptr) return;
  entry->selectMain();
  if (entry == current && entry->main.isOpen()) {
    // Already open, so nothing is reopened; the status is still reported, which wakes threads
    // waiting for this item.
    entry->setConnectionStatus(3);
    return;
  }
  // Without a monitor, or with an entry from elsewhere, the current item stays in place.
  if (indexOf(entry) < 0 || monitor == nullptr) {
    if (current != nullptr) current->setConnectionStatus(3);
    return;
  }
  if (mode == kSequential || mode == kPersistent) {
    // Must come before current moves on, while it still names the item being replaced.
    if (current != nullptr) detach(*current, *monitor);
    previous = current;
    current = entry;
    if (monitor->hasOsdBoard()) monitor->refreshOsd();
  } else if (mode == kOverlap) {
    // In overlap mode the outgoing item is not detached here, so its sources are still open while
    // the new one is being opened.
    previous = current;
    current = entry;
  } else {
    return;
  }
  // Set before opening, so that a result reported during open() is not overwritten by
  // "connecting".
  entry->setConnectionStatus(2);
  openMain(*entry, *monitor);
}

void KVMMCycle::switchTo(cycleSource* entry, KVMMChannelManager* monitor) {
  activate(entry, monitor);
  // Only the starting point is renewed; the item goes on with the dwell time it had left, whereas
  // next() gives it the full time.
  if (current != nullptr) current->markStart();
}

KVMMCycle::cycleSource* KVMMCycle::next(KVMMChannelManager* monitor) {
  if (items.empty()) return current;
  const int32_t index = currentIndex();
  // With no current item the cycle starts at 0; after the last it wraps, so with three items index
  // 2 leads to 3 and then to 0.
  const size_t following = index < 0 ? 0 : static_cast<size_t>(index) + 1;
  activate(&item(following < items.size() ? following : 0), monitor);
  // Applied to current, not to the requested item, because activate() may have left the position
  // unchanged.
  if (current != nullptr) current->restart();
  return current;
}

KVMMCycle::cycleSource* KVMMCycle::switchToIndex(int32_t index, KVMMChannelManager* monitor) {
  // The cast turns a negative index into a very large one, so one comparison rejects both ends.
  if (static_cast<uint32_t>(index) >= items.size())
    throw new JTextError(__FILE__, __LINE__, "SourceIndex in MM Cycle out of bounds: index: %d, number of sources:%d\n",
                         index, static_cast<int>(items.size()));
  activate(&item(static_cast<size_t>(index)), monitor);
  // An item that is not running keeps its remaining time.
  if (current != nullptr && current->isRunning()) current->restart();
  return current;
}

int32_t KVMMCycle::currentIndex() const { return indexOf(current); }

int32_t KVMMCycle::previousItemIndex() const { return indexOf(previous); }

void KVMMCycle::setCurrentIndex(int32_t index) {
  // Moves the position alone: no source is opened or closed and previous is kept. An index out of
  // range is ignored.
  if (index >= 0 && static_cast<size_t>(index) < items.size()) current = &item(static_cast<size_t>(index));
}

int32_t KVMMCycle::indexBefore() const {
  // With three items, 0 leads to 2, and so does having no current item (-1 - 1 = -2). An empty
  // cycle gives -1.
  const int32_t before = currentIndex() - 1;
  return before < 0 ? static_cast<int32_t>(items.size()) - 1 : before;
}

int32_t KVMMCycle::indexAfter() const {
  const int32_t after = currentIndex() + 1;
  return static_cast<size_t>(after) < items.size() ? after : 0;
}

void KVMMCycle::setItemStatus(int32_t index, int32_t code) {
  // A negative index is refused here, since itemAt() would apply the status to the current item.
  if (cycleSource* entry = index >= 0 ? itemAt(index) : nullptr) entry->setConnectionStatus(code);
}

bool KVMMCycle::isItemConnected(int32_t index) const {
  // The first two tests together ensure that current is not null. Status 3 is the main source's,
  // so an item running on its backup (5) does not count.
  return index >= 0 && index == currentIndex() && current->status == 3;
}

int32_t KVMMCycle::waitItemStatus(JMutex& lock, int32_t index) {
  if (static_cast<uint32_t>(index) >= items.size()) {
    // The lock is released on this path too, as waitShortStatus() does, so the caller finds it
    // unlocked either way.
    lock.unlock();
    return 0;
  }
  return item(static_cast<size_t>(index)).waitShortStatus(lock);
}

void KVMMCycle::itemInfo(int32_t index, JParams& out) const {
  if (const cycleSource* entry = itemAt(index)) {
    entry->info(out);
    // For a negative index the real position of the current item is reported. If there is no such
    // item, the cycle's own keys below are still written.
    out.setInt64("index", index < 0 ? currentIndex() : index);
  }
  out.setString("cycle", name);
  out.setBool("default", isDefault);
  out.setInt64("sources", static_cast<int64_t>(items.size()));
}

void KVMMCycle::clearSourceOsdAt(int32_t index, bool onMain) {
  if (cycleSource* entry = itemAt(index)) entry->clearSourceOsds(onMain);
}

void KVMMCycle::addSourceOsdAt(int32_t index, bool onMain, const KVMMOsd& osd) {
  if (cycleSource* entry = itemAt(index)) entry->addSourceOsd(onMain, osd);
}
