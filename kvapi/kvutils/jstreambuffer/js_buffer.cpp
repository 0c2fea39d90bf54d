// js_buffer.cpp - the chunk buffer's records, life cycle and word operations.
#include "kvapi/kvutils/jstreambuffer/js_buffer.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <new>

#include "platform/win32.h"

namespace {

constexpr int32_t kMaxDeleteWaits = 10000;
constexpr DWORD kDeleteWaitMs = 10;

// Word 1 of a slot's block, the one word that js_newbuf reads while others may write it.
std::atomic_ref<uintptr_t> jsAddress(js_slot& s) { return std::atomic_ref<uintptr_t>(s.block.word[1]); }

// Ends the process at once with `code`, as ExitProcess does: no destructor or exit handler runs.
// The debugger text written before it is already delivered (OutputDebugStringA is synchronous).
[[noreturn]] void exitProcess(int code) { std::_Exit(code); }

// Deleted: locked with exactly bit 31, no memory, sequence free. Word 1 is loaded first with
// acquire, so the sequence read after it is the one js_delete_oldest stored before releasing it.
bool isDeleted(js_slot& s) {
  return s.lock.load(std::memory_order_relaxed) == kJsWriterBit && jsAddress(s).load(std::memory_order_acquire) == 0 &&
         s.sequence.load(std::memory_order_relaxed) == kJsFree;
}

// Claims a deleted slot below the slot count, or -1 when there is none.
int32_t claimDeletedSlot(js_buffer* b) {
  for (int32_t i = 0; i < b->slotCount.load(std::memory_order_acquire); ++i) {
    js_slot& s = b->slots[i];
    if (isDeleted(s) && js_cas(&s.sequence, kJsFree, kJsReserved) == kJsFree) return i;
  }
  return -1;
}

// Claims the slot at the slot count by raising the count, or -1 when all 200 are in use.
int32_t claimNewSlot(js_buffer* b) {
  int32_t count = b->slotCount.load(std::memory_order_acquire);
  for (;;) {
    if (count >= JS_MAXBUF) return -1;
    const int32_t seen = js_cas(&b->slotCount, count, count + 1);
    if (seen == count) return count;
    count = seen;
  }
}

// Stores a block in a slot that nobody else may use; word 1 last, as js_newbuf scans it.
void storeBlock(js_slot& s, const js_block& block) {
  for (int w = 0; w < 6; ++w)
    if (w != 1) s.block.word[w] = block.word[w];
  jsAddress(s).store(block.word[1], std::memory_order_release);
}

// The unheld slot with the smallest sequence (a later slot wins a tie), or -1.
int32_t oldestUnheldForDeletion(const js_buffer* b) {
  int32_t found = -1;
  int32_t smallest = INT32_MAX;
  for (int32_t i = 0; i < b->slotCount.load(std::memory_order_acquire); ++i) {
    const js_slot& s = b->slots[i];
    if (s.lock.load(std::memory_order_relaxed) != 0) continue;
    const int32_t sequence = s.sequence.load(std::memory_order_relaxed);
    if (sequence <= smallest) {
      smallest = sequence;
      found = i;
    }
  }
  return found;
}

// True while some slot in use is neither deleted nor reserved.
bool holdsChunks(const js_buffer* b) {
  for (int32_t i = 0; i < b->slotCount.load(std::memory_order_acquire); ++i) {
    const js_slot& s = b->slots[i];
    if (s.lock.load(std::memory_order_relaxed) != kJsWriterBit || s.sequence.load(std::memory_order_relaxed) >= 0)
      return true;
  }
  return false;
}

void freeCallbackRecords(js_buffer* b) {
  delete b->allocator;
  delete b->releaser;
  b->allocator = nullptr;
  b->releaser = nullptr;
}

}  // namespace

int32_t js_trylock(std::atomic<uint32_t>* word) {
  if (word->load(std::memory_order_relaxed) != 0) return 0;
  return js_cas(word, 0u, 1u) == 0 ? 1 : 0;
}

void js_unlock(js_buffer* b, int32_t slot, uint32_t bits) {
  js_slot& s = b->slots[slot];
  s.lock.fetch_and(~bits, std::memory_order_seq_cst);
  if ((bits & kJsWriterBit) != 0 && s.sequence.load(std::memory_order_relaxed) < 0)
    b->unpublishedMark.fetch_add(1, std::memory_order_seq_cst);
}

int32_t js_create(js_buffer* b, js_block header, int32_t queue, js_allocfn allocate, void* allocateContext,
                  js_releasefn release, void* releaseContext, int32_t extra) {
  const int64_t count = int64_t{queue} + extra + 1;
  if (count < 1 || count > JS_MAXBUF) return -1;
  new (b) js_buffer();
  b->header = header;
  b->newestSlot.store(-1, std::memory_order_relaxed);
  b->highestSequence.store(-1, std::memory_order_relaxed);
  b->slotCount.store(static_cast<int32_t>(count), std::memory_order_relaxed);
  b->ownChunks = queue;
  b->allocator = new js_allocator{allocate, allocateContext};
  b->releaser = new js_releaser{release, releaseContext};
  for (std::atomic<uint64_t>& entry : b->publications) entry.store(js_publication(-1, 0), std::memory_order_relaxed);
  for (int32_t i = static_cast<int32_t>(count); i < JS_MAXBUF; ++i) {
    b->slots[i].sequence.store(kJsReserved, std::memory_order_relaxed);
    b->slots[i].lock.store(kJsWriterBit, std::memory_order_relaxed);
  }
  for (int32_t i = 0; i < count; ++i) {
    js_slot& s = b->slots[i];
    s.sequence.store(kJsFree, std::memory_order_relaxed);
    storeBlock(s, allocate(allocateContext));
    if (s.block.word[1] == 0) {
      for (int32_t j = 0; j < i; ++j) release(b->slots[j].block, releaseContext);
      freeCallbackRecords(b);
      return -2;
    }
  }
  return 0;
}

int32_t js_create1(js_buffer* b, js_block header, int32_t queue, js_allocfn allocate, void* allocateContext,
                   js_releasefn release, void* releaseContext) {
  return js_create(b, header, queue, allocate, allocateContext, release, releaseContext, 1);
}

void js_destroy(js_buffer* b) {
  js_setqueue(b, 0);
  while (holdsChunks(b)) js_delete_oldest(b);
  freeCallbackRecords(b);
}

int32_t js_setqueue(js_buffer* b, int32_t count) {
  int32_t difference = count - b->ownChunks;
  for (; difference < 0; ++difference) {
    js_delete_oldest(b);
    --b->ownChunks;
  }
  for (; difference > 0; --difference) {
    const int32_t result = js_newbuf(b);
    if (result < 0) return result;
    ++b->ownChunks;
  }
  return 0;
}

int32_t js_newbuf(js_buffer* b) {
  int32_t claimed = claimDeletedSlot(b);
  if (claimed < 0) claimed = claimNewSlot(b);
  if (claimed < 0) return -1;
  js_slot& s = b->slots[claimed];
  storeBlock(s, b->allocator->function(b->allocator->context));
  if (s.block.word[1] == 0) return -2;
  s.sequence.store(kJsNew, std::memory_order_relaxed);
  s.lock.store(0, std::memory_order_release);
  b->unpublishedMark.fetch_add(1, std::memory_order_seq_cst);
  return 0;
}

void js_delete_oldest(js_buffer* b) {
  for (int32_t waits = 0;;) {
    const int32_t found = oldestUnheldForDeletion(b);
    if (found < 0) {
      if (waits > kMaxDeleteWaits) {
        OutputDebugStringA("js_delete_oldest must kill");
        exitProcess(42);
      }
      ++waits;
      Sleep(kDeleteWaitMs);
      continue;
    }
    js_slot& s = b->slots[found];
    if (js_cas(&s.lock, 0u, kJsWriterBit) != 0) continue;
    b->releaser->function(s.block, b->releaser->context);
    s.sequence.store(kJsFree, std::memory_order_relaxed);
    jsAddress(s).store(0, std::memory_order_release);
    return;
  }
}

int32_t js_addreader(js_buffer* b, int32_t count) {
  int32_t reader;
  for (uint32_t bits = b->readerBits.load(std::memory_order_acquire);;) {
    reader = std::countr_one(bits);
    if (reader >= JS_MAXREADERS) return -4;
    const uint32_t seen = js_cas(&b->readerBits, bits, bits | (1u << reader));
    if (seen == bits) break;
    bits = seen;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t result = js_newbuf(b);
    if (result < 0) {
      b->readerBits.fetch_and(~(1u << reader), std::memory_order_seq_cst);
      return result;
    }
  }
  return reader;
}

int32_t js_addreader1(js_buffer* b) { return js_addreader(b, 1); }

void js_removereader(js_buffer* b, int32_t reader, int32_t position, int32_t count) {
  if (position >= 0 && position < JS_MAXBUF) js_unlock(b, position, 1u << reader);
  for (int32_t i = 0; i < count; ++i) js_delete_oldest(b);
  b->readerBits.fetch_and(~(1u << reader), std::memory_order_seq_cst);
}

void js_removereader1(js_buffer* b, int32_t reader, int32_t position) { js_removereader(b, reader, position, 1); }

void js_dump(js_buffer* b, FILE* out) {
  std::fprintf(out, "lo=%d ", b->newestSlot.load(std::memory_order_relaxed));
  for (int32_t i = 0; i < b->slotCount.load(std::memory_order_acquire); ++i) {
    const js_slot& s = b->slots[i];
    const uint32_t lock = s.lock.load(std::memory_order_relaxed);
    const char state = lock == 1 ? 'R' : lock == kJsWriterBit ? 'W' : ' ';
    std::fprintf(out, " [%c %d %x]", state, s.sequence.load(std::memory_order_relaxed),
                 (s.tag.load(std::memory_order_relaxed) >> 24) & 1u);
  }
  std::fprintf(out, "\n");
}
