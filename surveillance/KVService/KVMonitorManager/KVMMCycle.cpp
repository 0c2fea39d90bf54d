// KVMMCycle.cpp - cycle values, items and comparisons.
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "surveillance/KVService/Common/TextField.h"
#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"

// Implements the values of a cycle: building, copying, comparing and editing its items. The items
// live in a linked list, and the current, previous and paused positions are pointers to its nodes,
// so adding or erasing one item leaves pointers to the others valid. Code that replaces or erases
// items must reset the positions concerned, and copies start without them.
KVMMCycle::cycleSource::cycleSource(const KVMMSource& mainSource, const KVMMSource& backupSource,
                                    const KVMMSource& dynOsdSource)
    : main(mainSource), backup(backupSource), dynOsd(dynOsdSource), remainingMs(mainSource.getDisplayMs()) {}

// The waiters are left out because each belongs to a thread blocked on the original item, whose
// receiver must not be released through a copy as well.
KVMMCycle::cycleSource::cycleSource(const cycleSource& other)
    : main(other.main),
      backup(other.backup),
      fallback(other.fallback),
      dynOsd(other.dynOsd),
      current(other.current),
      remainingMs(other.remainingMs),
      running(other.running),
      status(other.status),
      shortStatus(other.shortStatus) {}

// This item's own waiters stay queued, as their threads still wait on this object.
KVMMCycle::cycleSource& KVMMCycle::cycleSource::operator=(const cycleSource& other) {
  if (this == &other) return *this;
  main = other.main;
  backup = other.backup;
  fallback = other.fallback;
  dynOsd = other.dynOsd;
  current = other.current;
  remainingMs = other.remainingMs;
  mark = JTime();
  running = other.running;
  status = other.status;
  shortStatus = other.shortStatus;
  return *this;
}

bool KVMMCycle::cycleSource::sameSources(const cycleSource& other) const {
  return main.equals(other.main) && backup.equals(other.backup) && fallback.equals(other.fallback) &&
         dynOsd.equals(other.dynOsd);
}

bool KVMMCycle::cycleSource::equals(const cycleSource& other) const {
  return sameSources(other) && main.osds().equals(other.main.osds()) && backup.osds().equals(other.backup.osds()) &&
         fallback.osds().equals(other.fallback.osds());
}

KVMMCycle::KVMMCycle(const char* cycleName, uint32_t cyclePriority, uint32_t ms, bool noAuto)
    : priority(cyclePriority), remainingMs(ms), totalMs(ms), noAutoSwitch(noAuto) {
  copyTextField(name, sizeof name, cycleName);
}

KVMMCycle KVMMCycle::fromMode(int32_t cycleMode, const char* cycleName, uint32_t cyclePriority, uint32_t ms,
                              bool noAuto) {
  KVMMCycle cycle(cycleName, cyclePriority, ms, noAuto);
  cycle.mode = cycleMode;
  return cycle;
}

KVMMCycle KVMMCycle::fromMode(int32_t cycleMode, const char* cycleName, uint32_t cyclePriority, uint32_t ms,
                              bool noAuto, const std::vector<cycleSource>& list) {
  KVMMCycle cycle = fromMode(cycleMode, cycleName, cyclePriority, ms, noAuto);
  cycle.setItems(list);
  return cycle;
}

KVMMCycle::KVMMCycle(const KVMMCycle& other)
    : JSerializableObject(other), priority(other.priority), remainingMs(other.remainingMs), totalMs(other.totalMs) {
  // The initialisers cover members without a default value; assign then fills in the rest,
  // including the items.
  assign(other);
}

void KVMMCycle::assign(const KVMMCycle& other) {
  if (this == &other) return;
  mode = other.mode;
  priority = other.priority;
  remainingMs = other.remainingMs;
  totalMs = other.totalMs;
  items = other.items;
  // The old nodes are gone and the other cycle's pointers refer to its own items, so no position
  // can be carried over.
  forgetPositions();
  copyTextField(name, sizeof name, other.name);
  mark = other.mark;
  isDefault = other.isDefault;
  loadedFromParams = other.loadedFromParams;
  osd = other.osd;
  noAutoSwitch = other.noAutoSwitch;
  pausing = other.pausing;
}

// Built once on first use and shared by the callers, who compare with it or copy it.
const KVMMCycle& KVMMCycle::noCycle() {
  static const KVMMCycle cycle("custom", 0xFFFFFFFFu, 0xFFFFFFFFu, false);
  return cycle;
}

bool KVMMCycle::isNoCycle() const { return items.empty() && sameTextIgnoringCase(name, "custom"); }

// Walks the list from its start, so the cost grows with the index.
KVMMCycle::cycleSource& KVMMCycle::item(size_t i) { return *std::next(items.begin(), static_cast<std::ptrdiff_t>(i)); }

const KVMMCycle::cycleSource& KVMMCycle::item(size_t i) const {
  return *std::next(items.begin(), static_cast<std::ptrdiff_t>(i));
}

void KVMMCycle::forgetPositions() { current = previous = paused = nullptr; }

uint32_t KVMMCycle::sumOfDwellTimes(const std::list<cycleSource>& list) {
  uint32_t sum = 0;
  for (const cycleSource& entry : list) sum += entry.main.getDisplayMs();
  return sum;
}

void KVMMCycle::addItem(const KVMMSource& mainSource, const KVMMSource& backupSource, const KVMMSource& dynOsdSource) {
  items.emplace_back(mainSource, backupSource, dynOsdSource);
}

void KVMMCycle::setItems(const std::vector<cycleSource>& list) {
  items.assign(list.begin(), list.end());
  current = previous = nullptr;
  // Items of 5000 and 7000 ms give a total of 12000; the cycle's remaining time is not changed.
  totalMs = sumOfDwellTimes(items);
}

void KVMMCycle::removeItem(cycleSource* item) {
  // Found by address, not by value, so an equal item elsewhere is not mistaken for this one.
  const auto found =
      std::find_if(items.begin(), items.end(), [item](const cycleSource& each) { return &each == item; });
  if (found == items.end()) return;
  for (KVMMSource* source : {&found->main, &found->backup, &found->fallback, &found->dynOsd})
    delete static_cast<KVMMActivationContext*>(source->close());
  for (cycleSource** position : {&current, &previous, &paused})
    if (*position == item) *position = nullptr;
  items.erase(found);
}

void KVMMCycle::clearItems() {
  // A current item may have open sources, so the list is kept until the cycle has been taken off
  // the monitor.
  if (current != nullptr) return;
  items.clear();
  previous = paused = nullptr;
}

// Order counts: the same items in another order differ. Two empty lists are equal, which is why
// comparing with noCycle serves elsewhere as the test for a cycle without items.
bool KVMMCycle::sameSources(const KVMMCycle& other) const {
  if (items.size() != other.items.size()) return false;
  for (auto a = items.begin(), b = other.items.begin(); a != items.end(); ++a, ++b)
    if (!a->sameSources(*b)) return false;
  return true;
}

// Compares the items and their texts but not mode, name, priority or times, so a caller that finds
// two cycles equal must still carry those values over.
bool KVMMCycle::equals(const KVMMCycle& other) const {
  if (items.size() != other.items.size()) return false;
  for (auto a = items.begin(), b = other.items.begin(); a != items.end(); ++a, ++b)
    if (!a->equals(*b)) return false;
  return true;
}
