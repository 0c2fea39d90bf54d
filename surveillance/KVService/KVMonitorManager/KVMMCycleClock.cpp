// KVMMCycleClock.cpp - a cycle's remaining time, pausing and resuming, and the texts it shows.
#include "surveillance/KVService/KVMonitorManager/KVMMCycle.h"

// The mark is where uncounted time begins: update() charges the time since it to remainingMs and
// moves it to now, so it must be set afresh whenever counting starts again.
void KVMMCycle::startClock() { mark = JTime::now(); }

void KVMMCycle::update() {
  if (pausing) paused = current;
  if (remainingMs != KVMMSource::kNoLimit && current != nullptr && current->isRunning()) {
    const JTime now = JTime::now();
    const uint64_t elapsed = now.value > mark.value ? (now.value - mark.value) / 1000 : 0;
    // Clamped at 0 because remainingMs is unsigned: 500 ms left and 700 ms elapsed gives 0 instead
    // of wrapping to a huge value.
    remainingMs = elapsed < remainingMs ? remainingMs - static_cast<uint32_t>(elapsed) : 0;
    mark = now;  // counted: a second update does not count the same time again
  }
  if (current != nullptr) current->update();
}

void KVMMCycle::pause() {
  pausing = true;
  // Runs after pausing is set, so that it records the paused item, and before the item stops
  // running, so that the time up to now is still counted.
  update();
  if (current != nullptr) current->pause();
}

void KVMMCycle::setRemaining(uint32_t ms) {
  if (remainingMs == KVMMSource::kNoLimit || current == nullptr) return;
  // Time that passed before this call must not be charged to the new value.
  if (current->isRunning()) mark = JTime::now();
  remainingMs = ms;
}

bool KVMMCycle::prepare(KVMMChannelManager* monitor) {
  // The monitor may have moved to another item during the pause; the item recorded by update() is
  // brought back first. resume() therefore clears pausing after this call.
  if (pausing && current != paused) activate(paused, monitor);
  if (current == nullptr) return true;
  const bool timeLeft = remainingMs != 0;
  if (timeLeft) mark = JTime::now();
  current->markStart();
  return timeLeft;
}

bool KVMMCycle::resume(KVMMChannelManager* monitor) {
  const bool timeLeft = prepare(monitor);
  if (current != nullptr) current->resume();
  pausing = false;
  return timeLeft;
}

void KVMMCycle::collectOsds(vecOfOsd& target) const {
  if (osd.differentText(KVMMOsd::emptyOsd())) target.addOrReplace(osd);
  if (current != nullptr) current->collectCurrentOsds(target);
}
