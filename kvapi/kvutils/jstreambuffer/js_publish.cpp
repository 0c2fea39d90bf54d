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

void unlist(js_publication_order& o, int32_t slot) {
  const int16_t older = o.older[slot], newer = o.newer[slot];
  (older >= 0 ? o.newer[older] : o.oldest) = newer;
  (newer >= 0 ? o.older[newer] : o.newest) = older;
  o.listed[slot] = false;
}

// Moves `slot` to the newest end of the list with its new sequence.
void listAsNewest(js_publication_order& o, int32_t slot, int32_t sequence) {
  if (o.listed[slot]) unlist(o, slot);
  o.older[slot] = o.newest;
  o.newer[slot] = -1;
  (o.newest >= 0 ? o.newer[o.newest] : o.oldest) = static_cast<int16_t>(slot);
  o.newest = static_cast<int16_t>(slot);
  o.sequence[slot] = sequence;
  o.listed[slot] = true;
}

bool takeForWriting(js_buffer* b, int32_t slot) { return js_cas(&b->slots[slot].lock, 0u, kJsWriterBit) == 0; }

// takeOnce over the published slots, from the oldest end of the publication order. Normal mode
// tries the lock of each listed slot in turn (a held one refuses it), wait mode only the oldest's.
// Slots no longer holding their publication leave the list.
int32_t takeListed(js_buffer* b, int32_t limit, Candidates candidates) {
  js_publication_order& o = b->order;
  for (int32_t i = o.oldest; i >= 0 && o.sequence[i] < limit;) {
    const int32_t newer = o.newer[i];
    // A slot renewed or given back since (lock 0) is unpublished: older than any publication.
    if (candidates == Candidates::kUnheld && takeForWriting(b, i)) return i;
    if (b->slots[i].sequence.load(std::memory_order_relaxed) != o.sequence[i])
      unlist(o, i);
    else if (candidates == Candidates::kOldestEvenIfHeld)
      return takeForWriting(b, i) ? i : -1;
    i = newer;
  }
  return -1;
}

// One attempt to take the candidate of oldestCandidate for writing; -1 when there is none or its
// lock is lost. Unpublished slots come before every published one, so the writer scans all slots
// while one may be a candidate, and walks its publication order otherwise.
int32_t takeOnce(js_buffer* b, int32_t limit, Candidates candidates) {
  const uint32_t mark = b->unpublishedMark.load(std::memory_order_acquire);
  if (mark == b->order.scannedMark) return takeListed(b, limit, candidates);
  const int32_t found = oldestCandidate(b, limit, candidates);
  if (found < 0 || b->slots[found].sequence.load(std::memory_order_relaxed) >= 0) b->order.scannedMark = mark;
  return found >= 0 && takeForWriting(b, found) ? found : -1;
}

// The limit after publishing `slot` when it is 0 or more.
int32_t publishIfHeld(js_buffer* b, int32_t slot) { return slot >= 0 ? js_publish(b, slot) : effectiveLimit(b, 1); }

// Takes the oldest unheld slot; -1 when an attempt finds none and `spin` is off.
int32_t takeOldestUnheld(js_buffer* b, int32_t limit, bool spin) {
  for (;;) {
    const int32_t slot = takeOnce(b, limit, Candidates::kUnheld);
    if (slot >= 0 || !spin) return slot;
    __builtin_ia32_pause();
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
  listAsNewest(b->order, slot, sequence);
  js_unlock(b, slot, kJsWriterBit);
  b->publications[sequence % kJsSequenceRing].store(js_publication(sequence, slot), std::memory_order_release);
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
