// js_publish.cpp - taking chunks for writing and publishing them.
#include "kvapi/kvutils/jstreambuffer/js_publish.h"

namespace {

constexpr int kPublishGetAttempts = 9;

int32_t effectiveLimit(const js_buffer* b, int32_t limit) {
  const int32_t highest = b->highestSequence.load(std::memory_order_relaxed);
  return limit == 1 && highest >= 0 ? highest + 1 : limit;
}

// Which slots a writer may take: unheld ones only, or (wait mode) also published ones that a
// reader holds, so that the writer waits for the oldest chunk.
enum class Candidates { kUnheld, kOldestEvenIfHeld };

// The candidate with the smallest sequence below `limit` (the first among equals), or -1.
int32_t oldestCandidate(const js_buffer* b, int32_t limit, Candidates candidates) {
  int32_t found = -1;
  int32_t smallest = 0;
  for (int32_t i = 0; i < b->slotCount.load(std::memory_order_acquire); ++i) {
    const js_slot& s = b->slots[i];
    const int32_t sequence = s.sequence.load(std::memory_order_relaxed);
    if (sequence >= limit || (found >= 0 && sequence >= smallest)) continue;
    const bool eligible =
        s.lock.load(std::memory_order_relaxed) == 0 || (candidates == Candidates::kOldestEvenIfHeld && sequence >= 0);
    if (!eligible) continue;
    found = i;
    smallest = sequence;
  }
  return found;
}

bool takeForWriting(js_buffer* b, int32_t slot) { return js_cas(&b->slots[slot].lock, 0u, kJsWriterBit) == 0; }

// The limit after publishing `slot` when it is 0 or more.
int32_t publishIfHeld(js_buffer* b, int32_t slot) { return slot >= 0 ? js_publish(b, slot) : effectiveLimit(b, 1); }

int32_t takeOnce(js_buffer* b, int32_t limit, Candidates candidates) {
  const int32_t slot = oldestCandidate(b, limit, candidates);
  return slot >= 0 && takeForWriting(b, slot) ? slot : -1;
}

// Takes the oldest unheld slot, retrying lost races; -1 when a scan finds none and `spin` is off.
int32_t takeOldestUnheld(js_buffer* b, int32_t limit, bool spin) {
  for (;;) {
    const int32_t slot = oldestCandidate(b, limit, Candidates::kUnheld);
    if (slot < 0) {
      if (!spin) return -1;
      __builtin_ia32_pause();
      continue;
    }
    if (takeForWriting(b, slot)) return slot;
  }
}

}  // namespace

int32_t js_getwritebuf(js_buffer* b, int32_t limit) {
  return takeOnce(b, effectiveLimit(b, limit), Candidates::kOldestEvenIfHeld);
}

int32_t js_getoldest(js_buffer* b, int32_t limit) { return takeOldestUnheld(b, effectiveLimit(b, limit), true); }

int32_t js_trygetoldest(js_buffer* b, int32_t limit) { return takeOldestUnheld(b, effectiveLimit(b, limit), false); }

int32_t js_publish(js_buffer* b, int32_t slot) {
  const int32_t sequence = b->highestSequence.load(std::memory_order_relaxed) + 1;
  b->slots[slot].sequence.store(sequence, std::memory_order_relaxed);
  js_unlock(b, slot, kJsWriterBit);
  b->newestSlot.store(slot, std::memory_order_release);
  b->highestSequence.store(sequence, std::memory_order_release);
  return sequence + 1;
}

int32_t js_publishget(js_buffer* b, int32_t slot) {
  const int32_t limit = publishIfHeld(b, slot);
  for (int attempt = 0; attempt < kPublishGetAttempts; ++attempt) {
    const int32_t taken = takeOnce(b, limit, Candidates::kUnheld);
    if (taken >= 0) return taken;
  }
  return -1;
}

int32_t js_publishtry(js_buffer* b, int32_t slot) {
  return takeOnce(b, publishIfHeld(b, slot), Candidates::kOldestEvenIfHeld);
}
