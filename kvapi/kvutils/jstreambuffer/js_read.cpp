// js_read.cpp - one selection scan serves every read form.
#include "kvapi/kvutils/jstreambuffer/js_read.h"

#include <algorithm>

namespace {

constexpr int kReadPasses = 3;

enum class Order { kOldest, kNewest };

// Which chunk a read takes. A chunk matches when its tag AND `mask` equals `value`.
struct Selection {
  Order order;
  uint32_t mask;
  uint32_t value;
  bool anyTagFallback;  // a reader that holds nothing takes the oldest chunk of any tag
};

constexpr Selection kAny{Order::kOldest, 0, 0, false};
constexpr Selection kNewest{Order::kNewest, 0, 0, false};
constexpr Selection tagged(Order order, uint32_t tag) { return {order, ~0u, tag, true}; }
constexpr Selection masked(Order order, uint32_t mask, uint32_t value) { return {order, mask, value, false}; }

bool isSlotIndex(int32_t position) { return position >= 0 && position < JS_MAXBUF; }

// The sequence after which the read starts.
int32_t startSequence(const js_buffer* b, int32_t position) {
  if (position < 0)
    return static_cast<int32_t>(
        std::max<int64_t>(int64_t{b->highestSequence.load(std::memory_order_acquire)} + position, -1));
  if (position < JS_MAXBUF) return b->slots[position].sequence.load(std::memory_order_relaxed);
  return position - JS_MAXBUF;
}

struct Candidate {
  int32_t slot = -1;
  int32_t sequence = 0;
  uint32_t lock = 0;

  void offer(int32_t i, int32_t seq, uint32_t lockWord, bool newer) {
    if (slot >= 0 && (newer ? seq <= sequence : seq >= sequence)) return;
    slot = i;
    sequence = seq;
    lock = lockWord;
  }
};

bool matches(const js_slot& s, const Selection& selection) {
  return (s.tag.load(std::memory_order_relaxed) & selection.mask) == selection.value;
}

// One scan: the chunk the selection takes, or its fall-back, or none.
Candidate scan(const js_buffer* b, int32_t start, const Selection& selection, bool fallbackAllowed) {
  const int32_t highest = b->highestSequence.load(std::memory_order_acquire);
  Candidate chosen, fallback;
  for (int32_t i = 0; i < b->slotCount.load(std::memory_order_acquire); ++i) {
    const js_slot& s = b->slots[i];
    const uint32_t lock = s.lock.load(std::memory_order_relaxed);
    if (lock & kJsWriterBit) continue;
    const int32_t sequence = s.sequence.load(std::memory_order_relaxed);
    if (sequence <= start) continue;
    const bool inRange = sequence <= highest;
    if (matches(s, selection) && (selection.order == Order::kNewest || inRange))
      chosen.offer(i, sequence, lock, selection.order == Order::kNewest);
    if (fallbackAllowed && inRange) fallback.offer(i, sequence, lock, false);
  }
  return chosen.slot >= 0 ? chosen : fallback;
}

// What the sequence table tells about one publication.
enum class Lookup { kFound, kNotYet, kGone };

struct Found {
  Lookup lookup;
  Candidate candidate;
};

// Publication `sequence` through the sequence table: its slot when the slot still holds it
// unheld by the writer and its tag matches; not yet published; or gone (overwritten, taken, or
// its tag does not match).
Found published(const js_buffer* b, int32_t sequence, const Selection& selection) {
  const uint64_t entry = b->publications[sequence % kJsSequenceRing].load(std::memory_order_acquire);
  const int32_t listed = js_publication_sequence(entry);
  if (listed < sequence) return {Lookup::kNotYet, {}};
  const int32_t slot = js_publication_slot(entry);
  const js_slot& s = b->slots[slot];
  const uint32_t lock = s.lock.load(std::memory_order_relaxed);
  if (listed > sequence || (lock & kJsWriterBit) != 0 || s.sequence.load(std::memory_order_relaxed) != sequence ||
      !matches(s, selection))
    return {Lookup::kGone, {}};
  return {Lookup::kFound, {slot, sequence, lock}};
}

// The chunk a read takes. The one the selection wants first, the publication right after the
// start (a reader that keeps up reads nothing else) or the newest, comes from the sequence table;
// the slots are scanned only when it is gone or does not match.
Candidate pick(const js_buffer* b, int32_t start, const Selection& selection, bool fallbackAllowed) {
  if (selection.order == Order::kOldest) {
    const Found next = published(b, start + 1, selection);
    if (next.lookup == Lookup::kFound) return next.candidate;
    if (next.lookup == Lookup::kNotYet) return {};  // nothing after the start
  }
  const int32_t highest = b->highestSequence.load(std::memory_order_acquire);
  if (start >= highest) return {};
  if (selection.order == Order::kNewest) {
    const Found newest = published(b, highest, selection);
    if (newest.lookup == Lookup::kFound) return newest.candidate;
  }
  return scan(b, start, selection, fallbackAllowed);
}

// Adds the reader's bit to the lock word of `s`, which showed `seen`. Only the reader itself
// changes its bit, so one atomic add sets it whatever other readers do meanwhile, and a chunk it
// holds already keeps its one bit. When the writer took the slot since, the bit is taken back.
bool lockForReader(js_slot& s, uint32_t seen, uint32_t bit) {
  if ((seen & bit) != 0) return true;
  if ((s.lock.fetch_add(bit, std::memory_order_seq_cst) & kJsWriterBit) == 0) return true;
  s.lock.fetch_and(~bit, std::memory_order_seq_cst);
  return false;
}

int32_t readSlot(js_buffer* b, int32_t position, int32_t reader, const Selection& selection) {
  const int32_t keep = isSlotIndex(position) ? position : -1;
  const uint32_t bit = 1u << reader;
  for (int pass = 0; pass < kReadPasses; ++pass) {
    const Candidate c = pick(b, startSequence(b, position), selection, selection.anyTagFallback && keep < 0);
    if (c.slot < 0) return b->newestSlot.load(std::memory_order_acquire) == -1 ? -1 : keep;
    js_slot& s = b->slots[c.slot];
    if (!lockForReader(s, c.lock, bit)) continue;
    // Between the scan and the lock the writer may have published another chunk in this slot.
    if (s.sequence.load(std::memory_order_relaxed) == c.sequence) return c.slot;
    js_unlock(b, c.slot, bit);
  }
  return keep;
}

int32_t nextSlot(js_buffer* b, int32_t position, int32_t reader, const Selection& selection) {
  const int32_t slot = readSlot(b, position, reader, selection);
  if (isSlotIndex(position) && slot >= 0 && slot != position) js_unlock(b, position, 1u << reader);
  return slot;
}

}  // namespace

int32_t js_read(js_buffer* b, int32_t position, int32_t reader) { return readSlot(b, position, reader, kAny); }

int32_t js_readnewest(js_buffer* b, int32_t position, int32_t reader) { return readSlot(b, position, reader, kNewest); }

int32_t js_readtag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag) {
  return readSlot(b, position, reader, tagged(Order::kOldest, tag));
}

int32_t js_readnewesttag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag) {
  return readSlot(b, position, reader, tagged(Order::kNewest, tag));
}

int32_t js_readmask(js_buffer* b, int32_t position, int32_t reader, uint32_t mask, uint32_t value) {
  return readSlot(b, position, reader, masked(Order::kOldest, mask, value));
}

int32_t js_readnewestmask(js_buffer* b, int32_t position, int32_t reader, uint32_t mask, uint32_t value) {
  return readSlot(b, position, reader, masked(Order::kNewest, mask, value));
}

int32_t js_next(js_buffer* b, int32_t position, int32_t reader) { return nextSlot(b, position, reader, kAny); }

int32_t js_nextnewest(js_buffer* b, int32_t position, int32_t reader) { return nextSlot(b, position, reader, kNewest); }

int32_t js_nexttag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag) {
  return nextSlot(b, position, reader, tagged(Order::kOldest, tag));
}

int32_t js_nextnewesttag(js_buffer* b, int32_t position, int32_t reader, uint32_t tag) {
  return nextSlot(b, position, reader, tagged(Order::kNewest, tag));
}
